// Raster helpers of the picture drawing code: a real-valued colour canvas, supersampled shape
// masks with distance-based outlines, coverage maps and lettering from rendered glyphs.
//
// Shapes are drawn on a mask Factor times finer than the picture in each direction and
// averaged down to a coverage per pixel, so every edge is anti-aliased and exactly repeatable.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "raster/colours.hpp"
#include "raster/rect.hpp"
#include "raster/surface.hpp"
#include "text/text.hpp"

namespace art {

// A colour while a picture is drawn: real-valued channels, 0 to 255, which may pass beyond
// those bounds until the picture is made (Canvas::ToPicture).
struct RealRgb {
    float R = 0, G = 0, B = 0;
};
inline constexpr RealRgb ToReal(Rgb c) {
    return {float(c.Red), float(c.Green), float(c.Blue)};
}

inline RealRgb Mix(RealRgb a, RealRgb b, float t) {
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}
inline RealRgb Scale(RealRgb c, float k) {
    return {c.R * k, c.G * k, c.B * k};
}

inline float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
// 0 at or below edge0, 1 at or above edge1, a smooth cubic between.
float SmoothStep(float edge0, float edge1, float x);

// A picture under construction with real-valued channels.
class Canvas {
public:
    Canvas(int width, int height, RealRgb fill = {});
    int Width() const { return width_; }
    int Height() const { return height_; }
    RealRgb& At(int x, int y) { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    RealRgb At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    // Paints colour over the pixel with the given opacity (0 leaves it, 1 replaces it).
    void Blend(int x, int y, RealRgb colour, float opacity);
    // Channels rounded to the nearest integer and clamped to 0..255, as 0x00RRGGBB.
    Picture ToPicture() const;

private:
    int width_;
    int height_;
    std::vector<RealRgb> pixels_;
};

// A real-valued map of one value per pixel (coverage, density).
struct Field {
    Field(int columns, int rows)
        : Width(columns), Height(rows), Value(std::size_t(columns) * rows) {}
    int Width;
    int Height;
    std::vector<float> Value;
    float& At(int x, int y) { return Value[static_cast<std::size_t>(y) * Width + x]; }
    float At(int x, int y) const { return Value[static_cast<std::size_t>(y) * Width + x]; }
};

struct Point {
    double X = 0, Y = 0;
};
using Polygon = std::vector<Point>;

// A yes/no mask at Factor cells per pixel in each direction over a picture of the given size.
class Mask {
public:
    static constexpr int Factor = 8;
    Mask(int picture_width, int picture_height);
    int Width() const { return width_; }    // in cells
    int Height() const { return height_; }  // in cells
    bool At(int cx, int cy) const {
        return cells_[static_cast<std::size_t>(cy) * width_ + cx] != 0;
    }
    void Set(int cx, int cy, bool on) { cells_[static_cast<std::size_t>(cy) * width_ + cx] = on; }

    // Sets (or clears) every cell whose centre lies inside the polygon, in picture pixels.
    void FillPolygon(const Polygon& polygon, bool on = true);
    // This mask grown by radius pixels (every cell within that distance of a set cell).
    Mask Grown(double radius) const;
    // This mask shrunk by radius pixels (the cells farther than that from every clear cell).
    Mask Shrunk(double radius) const;
    // The fraction of set cells of each pixel.
    Field Coverage() const;

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> cells_;
};

// Letters the word on a mask: the word is rendered with the sans-serif face in the style and
// its ink fitted into the box (in picture pixels). The tallest ink fills the box's height; the
// letters keep the face's spacing plus an equal extra space between them, and keep their shape
// except for one common widening or narrowing (at most 30 or 25 percent), chosen so that the extra
// space is near tracking_ratio times the box's height and the word's ink spans the box's width
// exactly.
void LetterWord(Mask& mask, std::string_view word, FontStyle style, const RealRect& box,
                double tracking_ratio);

// Squared distance, in cells, from each cell to the nearest set cell of the same grid (0 on a
// set cell, a large value when none is set).
std::vector<float> SquaredDistanceToSet(const std::vector<std::uint8_t>& cells, int width,
                                        int height);

}  // namespace art
