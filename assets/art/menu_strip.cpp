// The menu strip: a row of two cells for each item (START, VERSION, EXIT), the normal look in the
// left column (yellow words on a teal brush stroke) and the highlighted look in the right one
// (blue-violet words on a red stroke). The words stand at the same place in both looks, and the
// first and last row and column of every cell stay black, so a cell copies without seams.
#include <cmath>
#include <numbers>

#include "assets/art/art.hpp"
#include "assets/art/brush.hpp"
#include "assets/art/raster.hpp"

namespace art {

using pictures::HighlightedColumn;
using pictures::MenuCellHeight;
using pictures::MenuCellWidth;
using pictures::MenuItems;

namespace {

struct Look {
    Rect Extent;  // the stroke's, in the cell
    RealRgb Stroke;
    RealRgb Word;
};

constexpr Look Normal{Rect::Inclusive(7, 7, 182, 35), {4, 161, 152}, ToReal(colours::Yellow)};
constexpr Look Highlighted{Rect::Inclusive(6, 5, 183, 37), {224, 6, 46}, {115, 109, 233}};

// The paint of a horizontal brush stroke at a pixel centre of the cell (cx, cy): its opacity,
// with soft edges, a rounded start on the left and a dry, streaky end on the right. item
// varies the stroke's sway a little from row to row, as a hand would.
float StrokeOpacityAt(const Look& look, int item, double cx, double cy) {
    const double left = look.Extent.Left, right = look.Extent.Right;
    const double top = look.Extent.Top, bottom = look.Extent.Bottom;
    if (cx < left || cx > right || cy < top || cy > bottom) return 0;
    const double u = (cx - left) / (right - left);
    const double phase = 0.9 + 1.7 * item;
    // The edges sway by under a pixel, each in its own rhythm, as a hand-drawn stroke's do;
    // the stroke swells a little after its start and thins where it ends.
    const double wave = 2 * std::numbers::pi * u;
    const double upper =
        top + 1.0 + 0.5 * std::sin(wave * 1.3 + phase) + 0.25 * std::sin(wave * 3.1 + 2 * phase);
    const double lower = bottom - 1.0 + 0.5 * std::sin(wave * 0.9 + 2.3 * phase) +
                         0.25 * std::sin(wave * 2.7 + phase);
    const double start = std::min(1.0, (cx - left) / 9.0);
    const double end = std::min(1.0, (right - cx) / 16.0);
    const double centre = (upper + lower) / 2;
    const double half = (lower - upper) / 2 * (0.55 + 0.45 * std::sqrt(start)) * (0.8 + 0.2 * end);
    float opacity = SmoothStep(-1.4f, 1.0f, static_cast<float>(half - std::abs(cy - centre)));
    // Soft ends: fade in over the first pixels and out over the last ones.
    opacity *= SmoothStep(0.0f, 6.0f, static_cast<float>(cx - left));
    opacity *= SmoothStep(0.0f, 9.0f, static_cast<float>(right - cx));
    // The dry end: toward the right the brush runs out of paint between its bristles.
    const float dry = SmoothStep(0.80f, 1.0f, static_cast<float>(u));
    const double gaps = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * cy / 3.3 + phase * 2.1);
    opacity *= 1.0f - 0.75f * dry * static_cast<float>(gaps * gaps);
    return opacity;
}

RealRgb StrokeColourAt(const Look& look, double cy) {
    // Lit from above: lighter toward the top edge, deeper toward the bottom, faint streaks.
    const float v = static_cast<float>((cy - look.Extent.Top) / double(look.Extent.Height()));
    const float light = 1.14f - 0.3f * v + Bristles({0, cy}, {0, 1});
    return Scale(look.Stroke, light);
}

// column is the x of the cell's column in the strip.
void DrawCell(Canvas& canvas, const Look& look, int column, int item, const Field& word) {
    const int ox = column, oy = item * MenuCellHeight;
    for (int y = 1; y < MenuCellHeight - 1; ++y) {
        for (int x = 1; x < MenuCellWidth - 1; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            canvas.Blend(ox + x, oy + y, StrokeColourAt(look, cy),
                         StrokeOpacityAt(look, item, cx, cy));
            canvas.Blend(ox + x, oy + y, look.Word, word.At(x, oy + y));
        }
    }
}

}  // namespace

Picture DrawMenuStrip() {
    Canvas canvas(pictures::MenuStripWidth, pictures::MenuStripHeight);
    // One mask of the words in the left column's cells serves both looks, so a word covers
    // exactly the same pixels in both.
    Mask words(MenuCellWidth, pictures::MenuStripHeight);
    for (int item = 0; item < MenuItems; ++item) {
        const WordPlace& w = MenuWords[item];
        const double oy = item * MenuCellHeight;
        const RealRect box{double(w.Place.Left), oy + w.Place.Top, double(w.Place.Right),
                           oy + w.Place.Bottom};
        LetterWord(words, w.Word, FontStyle::Bold, box, 0.11);
    }
    const Field coverage = words.Coverage();
    for (int item = 0; item < MenuItems; ++item) {
        DrawCell(canvas, Normal, 0, item, coverage);
        DrawCell(canvas, Highlighted, HighlightedColumn, item, coverage);
    }
    return canvas.ToPicture();
}

}  // namespace art
