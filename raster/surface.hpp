// The window's back image and the off-screen pictures, and the drawing operations on them.
//
// Pixels are 32-bit 0x00RRGGBB words. Colours passed to drawing are COLORREF values (red in
// the low byte) or system-colour references (top bit set, index in the low byte); they are
// converted once per call.
//
// Coordinates are pixels, origin top-left, y down; positions are reals. A real coordinate
// goes to the nearest pixel, a half to the even neighbour (as RoundToLong); values beyond
// +-2^30 are clamped first; a shape with a NaN coordinate is not drawn. Every operation clips
// to its target: drawing partly or wholly outside draws what lies inside and never fails.
//
// DrawLine is one pixel wide and leaves out its end point: (0, y)-(W, y) covers columns 0 to
// W - 1; a line of length 0 draws nothing. FillBox covers both corners, given in either order.
// A dot of pen width n (below 1 counts as 1) is a disc of diameter n: 1 pixel at width 1,
// centred on the pixel for odd n and on the pixel's top-left corner for even n.
// DrawCircle covers the pixels whose centres lie within radius + 1/2 of the centre (radius 0
// or below: the one centre pixel); its outline is the pixels of that disc with a 4-neighbour
// outside it, drawn in InkColor, and the rest is filled with BrushColor when BrushSolid.
// BitBlt is an exact bitwise copy, OR or AND, clipped to source and target; a block within
// one picture reads every source pixel before it is overwritten. StretchPicture samples
// source pixel centres (nearest neighbour): destination column i of the rectangle shows
// source column sx + floor((i + 1/2) * swidth / width), rows alike; source pixels outside the
// picture are black. PrintText blends glyph coverage in InkColor and changes no other pixel;
// it does not move TextX and TextY.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "raster/colours.hpp"
#include "raster/raster.hpp"
#include "raster/rect.hpp"

struct TextMask;  // raster/text_mask.hpp

// Raster codes of a block transfer, with their Windows values.
constexpr std::uint32_t SRCCOPY = 0x00CC0020;
constexpr std::uint32_t SRCPAINT = 0x00EE0086;
constexpr std::uint32_t SRCAND = 0x008800C6;

// A 32-bit picture: a pixel buffer with a size. Rows start 64-byte aligned and are padded to an
// odd number of 64-byte cache lines, so that a column walk spreads over all the cache sets.
// (raster/picture.cpp)
class Picture {
public:
    Picture() = default;
    Picture(int width, int height, Pixel fill = colours::Black.ToPixel());
    Picture(const Picture& other);
    Picture& operator=(const Picture& other);
    Picture(Picture&& other) noexcept;  // leaves other empty
    Picture& operator=(Picture&& other) noexcept;

    int Width() const { return width_; }
    int Height() const { return height_; }
    Rect Bounds() const { return {0, 0, width_, height_}; }
    bool Empty() const { return width_ == 0 || height_ == 0; }
    std::ptrdiff_t Stride() const { return stride_; }  // in pixels
    Pixel* Row(int y) { return pixels_.get() + y * stride_; }
    const Pixel* Row(int y) const { return pixels_.get() + y * stride_; }
    Pixel& At(int x, int y) { return Row(y)[x]; }
    Pixel At(int x, int y) const { return Row(y)[x]; }

    // New size; the overlapping content is kept, new pixels are black.
    void Resize(int width, int height);
    void Fill(Pixel value);

private:
    struct FreeDeleter {
        void operator()(Pixel* p) const;
    };
    int width_ = 0;
    int height_ = 0;
    std::ptrdiff_t stride_ = 0;
    std::unique_ptr<Pixel[], FreeDeleter> pixels_;
};

// The handle of a picture's image for BitBlt.
using HDC = Picture*;
inline HDC DeviceContext(Picture& picture) {
    return &picture;
}
inline int SurfaceWidth(const Picture& picture) {
    return picture.Width();
}
inline int SurfaceHeight(const Picture& picture) {
    return picture.Height();
}

// Block transfer of w x h pixels from (sx, sy) of the source to (x, y) of the target with
// SRCCOPY, SRCPAINT or SRCAND (another code is a programmer's error: it stops the program where
// assertions are on, and otherwise changes nothing and returns 0). Returns nonzero, as GDI does.
// (raster/block_transfer.cpp)
int BitBlt(HDC target, int x, int y, int w, int h, HDC source, int sx, int sy, std::uint32_t rop);

// A window's persistent back image with the drawing state kept between calls. (Its making,
// clearing and text in raster/surface.cpp, the others in the files named below.)
class Surface {
public:
    Surface(int width, int height);
    ~Surface();

    // Drawing state.
    double TextX = 0;
    double TextY = 0;
    double TextSize = 10;                                  // points at 96 DPI
    std::uint32_t InkColor = colours::White.Colorref();    // text and circle outlines
    std::uint32_t BrushColor = colours::Black.Colorref();  // circle fill
    bool BrushSolid = false;
    int PenWidth = 1;  // diameter of a dot

    Picture& Image() { return image_; }
    const Picture& Image() const { return image_; }
    void Resize(int width, int height) { image_.Resize(width, height); }

    // Shapes (raster/shapes.cpp).
    void DrawLine(double x1, double y1, double x2, double y2, std::uint32_t colour);
    void FillBox(double x1, double y1, double x2, double y2, std::uint32_t colour);
    void DrawPoint(double x, double y, std::uint32_t colour);
    // The same for whole-number coordinates (the tests' points): a dot of pen width 1 inside
    // the picture in an RGB colour is one store, inline.
    void DrawPoint(std::int32_t x, std::int32_t y, std::uint32_t colour) {
        if (PenWidth <= 1 &&
            static_cast<std::uint32_t>(x) < static_cast<std::uint32_t>(image_.Width()) &&
            static_cast<std::uint32_t>(y) < static_cast<std::uint32_t>(image_.Height()) &&
            (colour & 0x80000000u) == 0) [[likely]] {
            image_.At(x, y) = PixelOf(colour);
            return;
        }
        DrawDot(std::clamp(x, -WholeCoordinateLimit, WholeCoordinateLimit),
                std::clamp(y, -WholeCoordinateLimit, WholeCoordinateLimit), colour);
    }
    void DrawCircle(double x, double y, double radius);

    void ClearSurface();  // the whole image black
    // The text in the system's fonts (text/surface_text.cpp, in the text library).
    void PrintText(std::string_view text);
    void PrintText(std::int32_t number);   // " 7 ", "-7 "
    void BlendText(const TextMask& mask);  // a rendered text at (TextX, TextY) in InkColor

    // The source rectangle scaled onto the target rectangle; only SRCCOPY is supported (another
    // code is a programmer's error, as BitBlt's).
    // (raster/stretch.cpp)
    void StretchPicture(const Picture& source, double x, double y, double width, double height,
                        double sx, double sy, double swidth, double sheight, std::uint32_t rop);

private:
    // Whole-number coordinates are clamped as real ones are (ToPixel).
    static constexpr std::int32_t WholeCoordinateLimit = 1 << 30;
    // A dot at a pixel, in the pen width (raster/shapes.cpp).
    void DrawDot(int cx, int cy, std::uint32_t colour);
    // One that the picture's edges cut, or wider than the tables go.
    void DrawClippedDot(int cx, int cy, int n, Pixel value);

    // A stretch's source indexes along one axis, kept between calls with the values they were
    // made from: no drawing call allocates, and a stretch like the one before (the animation's)
    // reuses them.
    struct ScaleTable {
        std::vector<int> Indexes;
        // The inside range [begin, end) as runs of equal indexes.
        std::vector<raster::Run> Runs;
        std::int64_t First = -1, DstSize = 0, Start = 0, SrcSize = 0;
        int Count = 0, Limit = 0;
        int Begin = 0, End = 0;  // the indexes inside the source
    };

    // A dot's rows as spans from the dot's column in its top row, for each pen width drawn so
    // far (up to raster/shapes.cpp's DotTableLimit), made for the row stride they hold.
    struct DotRows {
        std::ptrdiff_t Stride = 0;  // 0: not made yet
        int Left = 0, Right = 0;    // the columns that the dot reaches on each side
        std::vector<raster::SpanAt> Spans;
    };
    const DotRows& DotRowsFor(int width);

    Picture image_;
    std::vector<DotRows> dot_rows_;
    ScaleTable scaled_columns_;
    ScaleTable scaled_rows_;
    raster::GatherPlan column_plan_;  // the gather of scaled_columns_' inside range
};

// The same three for the window's back image, so that one form serves the window and a picture.
inline HDC DeviceContext(Surface& surface) {
    return &surface.Image();
}
inline int SurfaceWidth(const Surface& surface) {
    return surface.Image().Width();
}
inline int SurfaceHeight(const Surface& surface) {
    return surface.Image().Height();
}
