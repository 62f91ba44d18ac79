// The window icon: a small window with a grey frame, a navy title bar and a white inside that
// holds a red disc, a blue triangle and an olive square, in the classic 16-colour palette.
// The four top and bottom rows and the outer columns (of 32) are transparent.
//
// The geometry is given on a 32-unit grid and drawn at the icon's own size: rectangle edges
// are snapped to whole pixels so the frame stays sharp at every size, and the disc and the
// triangle are anti-aliased by supersampling.
#include <cmath>
#include <optional>
#include <string>

#include "assets/art/art.hpp"
#include "base/error.hpp"
#include "raster/colours.hpp"
#include "raster/rect.hpp"

namespace art {

namespace {

// An area of the grid, [left, right) x [top, bottom) in grid units, in one colour.
struct ColouredArea {
    RealRect Area;
    Pixel Colour;
};

// From the back to the front.
constexpr ColouredArea Areas[] = {
    {{1, 4, 31, 28}, colours::DarkGrey.ToPixel()},  // the window's outer edge
    {{2, 5, 30, 27}, colours::Grey.ToPixel()},      // the frame
    {{3, 6, 29, 10}, colours::Navy.ToPixel()},      // the title bar
    {{25, 7, 28, 9}, colours::Grey.ToPixel()},      // its close box
    {{3, 11, 29, 26}, colours::White.ToPixel()},    // the inside
};
constexpr ColouredArea Square = {{20, 15, 27, 22}, colours::Olive.ToPixel()};
constexpr double DiscX = 8, DiscY = 18.5, DiscRadius = 3.6;
constexpr double TriangleApexX = 15.5, TriangleTop = 14.6, TriangleBottom = 22,
                 TriangleHalfBase = 3.9;

class IconGeometry {
public:
    explicit IconGeometry(int size) : scale_(size / 32.0) {}

    // The colour at a point in pixels, none outside the window.
    std::optional<Pixel> At(double px, double py) const {
        std::optional<Pixel> colour;
        for (const ColouredArea& a : Areas)
            if (Inside(a.Area, px, py)) colour = a.Colour;
        if (!colour) return colour;
        const double u = px / scale_, v = py / scale_;
        if (Inside(Square.Area, px, py)) colour = Square.Colour;
        if (std::hypot(u - DiscX, v - DiscY) <= DiscRadius) colour = colours::Red.ToPixel();
        if (v >= TriangleTop && v < TriangleBottom) {
            const double half =
                TriangleHalfBase * (v - TriangleTop) / (TriangleBottom - TriangleTop);
            if (std::abs(u - TriangleApexX) <= half) colour = colours::Blue.ToPixel();
        }
        return colour;
    }

private:
    double Snap(double units) const { return std::round(units * scale_); }
    bool Inside(const RealRect& r, double px, double py) const {
        return px >= Snap(r.Left) && px < Snap(r.Right) && py >= Snap(r.Top) && py < Snap(r.Bottom);
    }
    double scale_;
};

}  // namespace

Picture DrawIcon(int size) {
    if (size < 1) throw RunError("no icon at size " + std::to_string(size));
    const IconGeometry geometry(size);
    constexpr int Samples = 4;  // per pixel in each direction
    Picture icon(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int covered = 0, r = 0, g = 0, b = 0;
            for (int sy = 0; sy < Samples; ++sy) {
                for (int sx = 0; sx < Samples; ++sx) {
                    const auto c = geometry.At(x + (sx + 0.5) / Samples, y + (sy + 0.5) / Samples);
                    if (!c) continue;
                    ++covered;
                    r += (*c >> 16) & 0xFF;
                    g += (*c >> 8) & 0xFF;
                    b += *c & 0xFF;
                }
            }
            if (covered == 0) continue;  // transparent black
            const auto mean = [covered](int sum) {
                return static_cast<Pixel>((sum + covered / 2) / covered);
            };
            const Pixel alpha =
                static_cast<Pixel>((covered * 255 + Samples * Samples / 2) / (Samples * Samples));
            icon.At(x, y) = alpha << 24 | mean(r) << 16 | mean(g) << 8 | mean(b);
        }
    }
    return icon;
}

}  // namespace art
