// The message box's layout and its drawing over whatever the surface holds: portable, with no
// window behind it.
#include "window/message_box_layout.hpp"

#include <algorithm>
#include <cstring>

#include "system/events.hpp"
#include "text/text.hpp"

namespace {

// Its look: the classic desktop's dialog.
constexpr int FrameInset = 3;  // the two-pixel frame and a pixel of face around the caption bar
constexpr int Padding = 12;
constexpr int Margin = 16;  // kept free around the box inside the window
constexpr int IconSize = 32;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 23;
constexpr int NarrowestLines = 40;
constexpr int WidestLines = 600;
constexpr int NarrowestBox = 180;

// The rectangle with `by` pixels taken off each side.
Rect Shrunk(const Rect& r, int by) {
    return {r.Left + by, r.Top + by, r.Right - by, r.Bottom - by};
}

void Fill(Surface& surface, const Rect& r, std::uint32_t colour) {
    surface.FillBox(r.Left, r.Top, r.Right - 1, r.Bottom - 1, colour);
}

// The text in the colour (a COLORREF), its top-left corner at x, y.
void PrintAt(Surface& surface, int x, int y, std::string_view text, double points,
             std::uint32_t colour) {
    surface.TextX = x;
    surface.TextY = y;
    surface.TextSize = points;
    surface.InkColor = colour;
    surface.PrintText(text);
}

// The text centred in the rectangle.
void PrintCentred(Surface& surface, const Rect& r, std::string_view text, double points,
                  std::uint32_t colour) {
    const TextMask& mask = RenderText(text, points);
    PrintAt(surface, r.Left + (r.Width() - mask.Width) / 2, r.Top + (r.Height() - mask.Height) / 2,
            text, points, colour);
}

// A raised 3D frame of the classic look, one pixel wide on each side.
void DrawRaisedFrame(Surface& surface, const Rect& r, std::uint32_t light, std::uint32_t dark) {
    const int right = r.Right - 1, bottom = r.Bottom - 1;
    surface.FillBox(r.Left, r.Top, right, r.Top, light);
    surface.FillBox(r.Left, r.Top, r.Left, bottom, light);
    surface.FillBox(r.Left, bottom, right, bottom, dark);
    surface.FillBox(right, r.Top, right, bottom, dark);
}

}  // namespace

// ---- Layout ---------------------------------------------------------------------------------

BoxTextMetrics BoxTextIn(std::string_view text) {
    BoxTextMetrics metrics;
    const int face = metrics.Face = TextFaceFor(text);
    metrics.LineHeight = RenderText("Ag", BoxPoints).Height;
    metrics.TitleWidth = RenderText(MessageBoxTitle, BoxPoints).Width;
    metrics.Advance = [face](char32_t point) { return GlyphAdvance(face, point, BoxPoints); };
    metrics.LineWidth = [face](std::string_view line) {
        return RenderTextInFace(face, line, BoxPoints).Width;
    };
    return metrics;
}

BoxLayout LayOutBox(std::string_view text, bool icon, int window_width, int window_height,
                    const BoxTextMetrics& metrics) {
    BoxLayout layout;
    layout.Face = metrics.Face;
    layout.LineHeight = metrics.LineHeight;
    const int icon_room = icon ? IconSize + Padding : 0;
    const int wrap_width = std::clamp(window_width - 2 * Margin - 2 * Padding - icon_room,
                                      NarrowestLines, WidestLines);
    const int caption_height = metrics.LineHeight + 8;
    // No more lines than the window has room for, so a text of any length is laid out and drawn
    // in a bounded time.
    const int fixed_height = FrameInset + caption_height + 3 * Padding + ButtonHeight + FrameInset;
    const int max_lines =
        std::max(1, (window_height - 2 * Margin - fixed_height) / std::max(metrics.LineHeight, 1));
    layout.Lines =
        WrapText(text, wrap_width, static_cast<std::size_t>(max_lines), metrics.Advance).Lines;
    int text_width = 0;
    for (const std::string& line : layout.Lines)
        text_width = std::max(text_width, metrics.LineWidth(line));
    const int text_height = static_cast<int>(layout.Lines.size()) * metrics.LineHeight;

    const int content_height = std::max(text_height, icon ? IconSize : 0);
    const int width = std::max({icon_room + text_width + 2 * Padding, ButtonWidth + 2 * Padding,
                                metrics.TitleWidth + 2 * Padding, NarrowestBox});
    const int height =
        FrameInset + caption_height + Padding + content_height + Padding + ButtonHeight + Padding;
    const Rect box =
        Rect::Sized((window_width - width) / 2, (window_height - height) / 2, width, height);
    layout.Box = box;
    layout.Caption = Rect::Sized(box.Left + FrameInset, box.Top + FrameInset,
                                 width - 2 * FrameInset, caption_height);
    const int content_top = layout.Caption.Bottom + Padding;
    if (icon) layout.Icon = Rect::Sized(box.Left + Padding, content_top, IconSize, IconSize);
    layout.Text =
        Rect::Sized(box.Left + Padding + icon_room,
                    content_top + (content_height - text_height) / 2, text_width, text_height);
    layout.Button = Rect::Sized(box.Left + (width - ButtonWidth) / 2,
                                content_top + content_height + Padding, ButtonWidth, ButtonHeight);
    return layout;
}

// ---- Drawing --------------------------------------------------------------------------------

void DrawMessageBox(Surface& surface, const BoxLayout& layout, bool icon) {
    const std::uint32_t black = colours::Black.Colorref();
    const std::uint32_t white = colours::White.Colorref();
    const std::uint32_t shadow = colours::DarkGrey.Colorref();

    const Rect& b = layout.Box;
    Fill(surface, b, COLOR_BTNFACE);
    DrawRaisedFrame(surface, b, COLOR_BTNFACE, black);
    DrawRaisedFrame(surface, Shrunk(b, 1), white, shadow);

    const Rect& c = layout.Caption;
    Fill(surface, c, COLOR_ACTIVECAPTION);
    PrintAt(surface, c.Left + 6, c.Top + (c.Height() - layout.LineHeight) / 2, MessageBoxTitle,
            BoxPoints, white);

    if (icon) {
        const Rect& i = layout.Icon;
        surface.BrushSolid = true;
        surface.BrushColor = colours::InfoBlue.Colorref();
        surface.InkColor = colours::InfoBlue.Colorref();
        surface.DrawCircle(i.Left + i.Width() / 2, i.Top + i.Height() / 2, i.Width() / 2 - 1);
        PrintCentred(surface, i, "i", 18, white);
    }

    surface.InkColor = black;
    for (std::size_t n = 0; n < layout.Lines.size(); ++n) {
        surface.TextX = layout.Text.Left;
        surface.TextY = layout.Text.Top + static_cast<int>(n) * layout.LineHeight;
        surface.BlendText(RenderTextInFace(layout.Face, layout.Lines[n], BoxPoints));
    }

    // The default button: a black outline around a raised face.
    const Rect& k = layout.Button;
    Fill(surface, k, black);
    Fill(surface, Shrunk(k, 1), COLOR_BTNFACE);
    DrawRaisedFrame(surface, Shrunk(k, 1), white, shadow);
    PrintCentred(surface, k, "OK", BoxPoints, black);
}
