// Dots of every pen width and circles with and without their brush, every pixel against a
// drawn map.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "raster/colours.hpp"
#include "raster/surface.hpp"
#include "support/surface_checks.hpp"

namespace {

// ---- Dots -----------------------------------------------------------------------------------

TEST(DrawPointTest, DotsAreDiscsOfThePenWidth) {
    // Each case draws one dot with PenWidth set to Width at (X, Y) and gives the whole 5 x 5
    // picture. The drawing colour 0x123456 shows as 'o', the pixel 0x563412: its red and blue
    // bytes come out swapped.
    struct Case {
        const char* Name;
        int Width;
        double X, Y;
        std::vector<std::string> Map;
    };
    // An odd width centres a disc of that diameter on the pixel's centre, and the maps keep the
    // pixels whose centres fall inside it. For width 5 at (2, 2), pixel (0, 0) lies √8 ≈ 2.83 from
    // (2.5, 2.5) and stays blank, while pixel (1, 0) lies √5 ≈ 2.24 away and is drawn. The width
    // -3 case also rounds halves to even: 2.5 and 1.5 both become 2.
    const Case cases[] = {
        {"width 1 is one pixel", 1, 2, 2, {".....", ".....", "..o..", ".....", "....."}},
        {"width 0 counts as 1", 0, 2, 2, {".....", ".....", "..o..", ".....", "....."}},
        {"width -3 counts as 1", -3, 2.5, 1.5, {".....", ".....", "..o..", ".....", "....."}},
        // Even widths centre on the top-left corner of the pixel.
        {"width 2", 2, 2, 2, {".....", ".oo..", ".oo..", ".....", "....."}},
        {"width 4", 4, 2, 2, {".oo..", "oooo.", "oooo.", ".oo..", "....."}},
        {"width 5", 5, 2, 2, {".ooo.", "ooooo", "ooooo", "ooooo", ".ooo."}},
        {"width 5 at the corner", 5, 0, 0, {"ooo..", "ooo..", "oo...", ".....", "....."}},
        {"width 5 beyond the corner", 5, 5, 5, {".....", ".....", ".....", "....o", "...oo"}},
        {"wholly outside", 5, -3, 2, {".....", ".....", ".....", ".....", "....."}},
        {"not a number", 1, NaN, 2, {".....", ".....", ".....", ".....", "....."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh surface for each case, so nothing one case draws can reach the next one's map.
        Surface surface = MakeSurface(5, 5);
        surface.PenWidth = c.Width;
        surface.DrawPoint(c.X, c.Y, 0x123456);
        ExpectMap(surface.Image(), c.Map, {{'.', Background}, {'o', 0x563412}});
    }
}

// The width-20 disc is large enough for asymmetry or an off-by-one row to show, which the small
// maps above could miss.
TEST(DrawPointTest, Width20CoversItsDiscSymmetrically) {
    // Pixel centres within 10 of the corner (20, 20). Per half of the rows, from the middle
    // out, the rows hold 20, 20, 20, 18, 18, 16, 16, 14, 10 and 6 pixels: 158, twice.
    Surface surface = MakeSurface(40, 40);
    surface.PenWidth = 20;
    surface.DrawPoint(20, 20, colours::White.Colorref());
    const Picture& image = surface.Image();
    const Pixel white = colours::White.ToPixel();
    int count = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool on = image.At(x, y) == white;
            count += on;
            if (on) {
                // 10 to 29 is the centre 20 minus and plus 10, so no drawn pixel may lie outside
                // that square.
                EXPECT_TRUE(x >= 10 && x <= 29 && y >= 10 && y <= 29) << x << ", " << y;
            }
            // Mirroring across the middle column, mirroring across the middle row and swapping x
            // with y must each leave every pixel unchanged. That holds only for a disc centred on
            // the corner (20, 20), not on a pixel centre.
            EXPECT_EQ(on, image.At(39 - x, y) == white) << x << ", " << y;
            EXPECT_EQ(on, image.At(x, 39 - y) == white) << x << ", " << y;
            EXPECT_EQ(on, image.At(y, x) == white) << x << ", " << y;
        }
    }
    // 2 × 158: the two halves of rows counted in the comment at the top of this test.
    EXPECT_EQ(count, 316);
    EXPECT_EQ(image.At(10, 19), white);  // the widest rows reach both sides
    EXPECT_EQ(image.At(29, 20), white);
    EXPECT_EQ(image.At(10, 16), Background);  // the fourth row from the middle: 11 to 28
    EXPECT_EQ(image.At(11, 16), white);
    EXPECT_EQ(image.At(16, 10), Background);  // the top row: 6 pixels, 17 to 22
    EXPECT_EQ(image.At(17, 10), white);
    EXPECT_EQ(image.At(22, 10), white);
    EXPECT_EQ(image.At(23, 10), Background);
}

// The same width-20 dot is drawn at (3, 2) instead of (20, 20), a shift of (17, 18). Each pixel of
// the clipped picture must therefore equal pixel (x + 17, y + 18) of the whole one: clipping may
// cut the disc off but must not change which of its pixels are drawn.
TEST(DrawPointTest, Width20ClippedAtTheEdgeKeepsItsShape) {
    Surface whole = MakeSurface(40, 40);
    whole.PenWidth = 20;
    whole.DrawPoint(20, 20, colours::White.Colorref());
    Surface clipped = MakeSurface(15, 12);
    clipped.PenWidth = 20;
    clipped.DrawPoint(3, 2,
                      colours::White.Colorref());  // its left 7 columns and top 8 rows lie outside
    // Here the disc spans columns -7 to 12 and rows -8 to 11, so the 12 rows of this picture hold
    // everything of it that lies on the picture.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 15; ++x)
            ASSERT_EQ(clipped.Image().At(x, y), whole.Image().At(x + 17, y + 18)) << x << ", " << y;
}

// ---- Circles --------------------------------------------------------------------------------

const std::map<char, Pixel> CircleColours = {
    {'.', Background}, {'o', colours::White.ToPixel()}, {'#', 0x563412}};

// InkColor (white, 'o') draws the outline. BrushColor fills the inside only while BrushSolid is
// set. Radii round half to even, so 0.5 gives 0 and 1.5 gives 2, and a radius of 0 or below draws
// only the centre pixel in ink. A radius that is not a number draws nothing.
TEST(DrawCircleTest, OutlineInInkAndInsideInBrush) {
    struct Case {
        const char* Name;
        double X, Y, Radius;
        bool Solid;
        std::vector<std::string> Map;
    };
    // clang-format off
    const Case cases[] = {
        {"radius 0", 3, 3, 0, true,
         {".......", ".......", ".......", "...o...", ".......", ".......", "......."}},
        {"radius below 0", 3, 3, -4, true,
         {".......", ".......", ".......", "...o...", ".......", ".......", "......."}},
        {"radius 0.5 rounds to 0", 3, 3, 0.5, true,
         {".......", ".......", ".......", "...o...", ".......", ".......", "......."}},
        {"radius 1", 3, 3, 1, true,
         {".......", ".......", "..ooo..", "..o#o..", "..ooo..", ".......", "......."}},
        {"radius 2", 3, 3, 2, true,
         {".......", "..ooo..", ".o###o.", ".o###o.", ".o###o.", "..ooo..", "......."}},
        {"radius 1.5 rounds to 2", 3, 3, 1.5, true,
         {".......", "..ooo..", ".o###o.", ".o###o.", ".o###o.", "..ooo..", "......."}},
        {"radius 2 without the brush", 3, 3, 2, false,
         {".......", "..ooo..", ".o...o.", ".o...o.", ".o...o.", "..ooo..", "......."}},
        // dx^2 + dy^2 <= 12: rows of half-width 1, 2, 3, 3, 3, 2, 1.
        {"radius 3", 3, 3, 3, true,
         {"..ooo..", ".o###o.", "o#####o", "o#####o", "o#####o", ".o###o.", "..ooo.."}},
        // The outline is the whole disc's: a clipped circle gets no new edge.
        {"radius 2 at the corner", 0, 0, 2, true,
         {"##o....", "##o....", "oo.....", ".......", ".......", ".......", "......."}},
        {"radius 3 beyond the right edge", 8, 3, 3, true,
         {".......", "......o", ".....o#", ".....o#", ".....o#", "......o", "......."}},
        {"huge radius covers all with the brush", 3, 3, 1e12, true,
         {"#######", "#######", "#######", "#######", "#######", "#######", "#######"}},
        {"wholly outside", 20, 3, 5, true,
         {".......", ".......", ".......", ".......", ".......", ".......", "......."}},
        {"not a number", 3, 3, NaN, true,
         {".......", ".......", ".......", ".......", ".......", ".......", "......."}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Surface surface = MakeSurface(7, 7);
        surface.InkColor = colours::White.Colorref();
        surface.BrushColor = 0x123456;
        // With BrushSolid false, the inside keeps the background, as the "radius 2 without the
        // brush" map shows.
        surface.BrushSolid = c.Solid;
        surface.DrawCircle(c.X, c.Y, c.Radius);
        ExpectMap(surface.Image(), c.Map, CircleColours);
    }
}

}  // namespace
