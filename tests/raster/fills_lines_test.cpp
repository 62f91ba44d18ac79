// Boxes and lines on tiny surfaces, every pixel against values worked out by hand, and the
// clearing of a whole surface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "raster/colours.hpp"
#include "raster/rect.hpp"
#include "raster/surface.hpp"
#include "support/surface_checks.hpp"

namespace {

// ---- Boxes, lines, clearing -----------------------------------------------------------------

struct ShapeCase {
    // Label that SCOPED_TRACE prints when a case fails.
    const char* Name;
    // End points in surface coordinates. They may be fractional, reversed, far outside the
    // surface, or NaN.
    double X1, Y1, X2, Y2;
    // Pixels expected to take the colour. An empty Rect means no pixel changes.
    Rect Changed;
};

TEST(FillBoxTest, CoversBothCornersInEitherOrderClipped) {
    // Every case runs on a 6 x 5 surface, so x = 6 and y = 5 lie just past the edges. Corners
    // round half to even, so 0.5, 1.5, 2.5, 2.5 give columns 0..2 of row 2. Clipping cuts 4..99
    // down to columns 4..5.
    const ShapeCase cases[] = {
        {"inside", 1, 1, 3, 2, Rect::Inclusive(1, 1, 3, 2)},
        {"corners swapped", 3, 2, 1, 1, Rect::Inclusive(1, 1, 3, 2)},
        {"corners crossed", 3, 1, 1, 2, Rect::Inclusive(1, 1, 3, 2)},
        {"one pixel", 2, 2, 2, 2, Rect::Inclusive(2, 2, 2, 2)},
        {"clipped left", -5, 1, 1, 2, Rect::Inclusive(0, 1, 1, 2)},
        {"clipped right", 4, 0, 99, 1, Rect::Inclusive(4, 0, 5, 1)},
        {"clipped top", 2, -3, 2, 0, Rect::Inclusive(2, 0, 2, 0)},
        {"clipped bottom", 0, 4, 5, 9, Rect::Inclusive(0, 4, 5, 4)},
        {"off left", -9, 0, -1, 4, {}},
        {"off right at x = W", 6, 0, 9, 4, {}},
        {"off bottom at y = H", 0, 5, 5, 5, {}},
        {"huge", -1e12, -1e12, 1e12, 1e12, Rect::Inclusive(0, 0, 5, 4)},
        {"rounded halves to even", 0.5, 1.5, 2.5, 2.5, Rect::Inclusive(0, 2, 2, 2)},
        {"rounded to nearest", 0.6, 0.4, 3.49, 1.51, Rect::Inclusive(1, 0, 3, 2)},
        {"not a number", NaN, 0, 3, 3, {}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a fresh surface, so no case sees pixels left by an earlier one.
        Surface surface = MakeSurface(6, 5);
        surface.FillBox(c.X1, c.Y1, c.X2, c.Y2, 0x123456);
        // The colour 0x123456 is expected in the image as 0x563412, with its first and third bytes
        // exchanged.
        ExpectBox(surface.Image(), c.Changed, 0x563412);
    }
}

TEST(DrawLineTest, HorizontalAndVerticalLeaveOutTheEndPoint) {
    // A line starts at its first point and stops short of the second. Going leftwards from 5 to 1
    // fills columns 2..5, while 6 to 0 starts off the surface and fills 1..5. Coordinates round
    // half to even, so y 2.5 is row 2 and x 3.5 is column 4.
    const ShapeCase cases[] = {
        {"row across the width", 0, 2, 6, 2, Rect::Inclusive(0, 2, 5, 2)},
        {"row leftwards", 5, 2, 1, 2, Rect::Inclusive(2, 2, 5, 2)},
        {"row from W leftwards", 6, 2, 0, 2, Rect::Inclusive(1, 2, 5, 2)},
        {"row H", 0, 5, 6, 5, {}},
        {"row -1", 0, -1, 6, -1, {}},
        {"row clamped", -1e12, 3, 1e12, 3, Rect::Inclusive(0, 3, 5, 3)},
        {"row at y 2.5 is row 2", 1, 2.5, 3, 2.5, Rect::Inclusive(1, 2, 2, 2)},
        {"column down the height", 3, 0, 3, 5, Rect::Inclusive(3, 0, 3, 4)},
        {"column upwards", 1, 4, 1, 1, Rect::Inclusive(1, 2, 1, 4)},
        {"column W", 6, 0, 6, 5, {}},
        {"column -1", -1, 0, -1, 5, {}},
        {"column at x 3.5 is column 4", 3.5, -10, 3.5, 2, Rect::Inclusive(4, 0, 4, 1)},
        {"zero length", 2, 2, 2, 2, {}},
        {"zero length after rounding", 2.4, 2, 1.6, 2, {}},
        {"not a number", 0, 2, NaN, 2, {}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Surface surface = MakeSurface(6, 5);
        surface.DrawLine(c.X1, c.Y1, c.X2, c.Y2, 0x123456);
        ExpectBox(surface.Image(), c.Changed, 0x563412);
    }
}

TEST(DrawLineTest, SlantedLinesStepAlongTheLongerAxis) {
    struct Case {
        const char* Name;
        double X1, Y1, X2, Y2;
        // Holds one string per row, top row first, each as wide as the surface.
        std::vector<std::string> Map;
    };
    // clang-format off
    const Case cases[] = {
        {"diagonal", 0, 0, 4, 4, {"o.....", ".o....", "..o...", "...o..", "......"}},
        // y = 0.4 x: 0, 0.4, 0.8, 1.2, 1.6 to the nearest row.
        {"shallow", 0, 0, 5, 2, {"oo....", "..oo..", "....o.", "......", "......"}},
        {"shallow backwards", 5, 2, 0, 0, {".o....", "..oo..", "....oo", "......", "......"}},
        {"steep", 1, 0, 3, 5, {".o....", ".o....", "..o...", "..o...", "...o.."}},
        {"clipped diagonal", -2, -2, 3, 3, {"o.....", ".o....", "..o...", "......", "......"}},
        {"anti-diagonal off the corner", 6, -1, 0, 5,
         {".....o", "....o.", "...o..", "..o...", ".o...."}},
        {"clamped to 2^30", -1e12, -1e12, 1e12, 1e12,
         {"o.....", ".o....", "..o...", "...o..", "....o."}},
        {"wholly outside", -3, 0, 0, 6, {"......", "......", "......", "......", "......"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Surface surface = MakeSurface(6, 5);
        surface.DrawLine(c.X1, c.Y1, c.X2, c.Y2, 0x123456);
        // A '.' must still hold the background, and an 'o' must hold the colour in its stored byte
        // order.
        ExpectMap(surface.Image(), c.Map, {{'.', Background}, {'o', 0x563412}});
    }
}

TEST(ClearSurfaceTest, BlackensTheWholeImage) {
    // The surface is filled with white first, so clearing has to change every pixel.
    Surface surface = MakeSurface(7, 3, colours::White.ToPixel());
    surface.ClearSurface();
    // With no box and 0 for both values, each of the 7 x 3 pixels must be 0 after clearing.
    ExpectBox(surface.Image(), {}, 0, 0);
}

}  // namespace
