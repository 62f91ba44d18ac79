// The drawing surface on tiny pictures: every pixel of the target checked against values
// worked out by hand, and every optimised path against the plain loops of the reference
// rasteriser on random shapes.
#include "raster/surface.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "raster/colours.hpp"
#include "raster/raster.hpp"
#include "raster/rect.hpp"
#include "raster/reference_raster.hpp"
#include "text/text.hpp"

namespace {

// A grey that none of the expected results use. A pixel left alone can then be told apart from one
// written black, as in "empty picture gives black" or ClearSurface.
constexpr Pixel Background = 0x3C3C3C;
// Coordinates or radii that are not a number. Every case that uses it expects nothing to be drawn.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The fill makes every pixel the drawing call does not touch read as `fill`. The checks below can
// then tell "left alone" from "written" for each pixel.
Surface MakeSurface(int width, int height, Pixel fill = Background) {
    Surface surface(width, height);
    surface.Image().Fill(fill);
    return surface;
}

// Every pixel: `inside` within the box, the background elsewhere.
void ExpectBox(const Picture& picture, Rect box, Pixel inside, Pixel background = Background) {
    // An empty Rect {} contains no pixel, so passing it demands that the whole picture equal
    // `background`. The ASSERT leaves only this helper on a mismatch; the calling test goes on
    // unless it checks for the failure.
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            ASSERT_EQ(picture.At(x, y), box.Contains(x, y) ? inside : background)
                << "at (" << x << ", " << y << ")";
}

// Every pixel against a drawn map, one character a pixel, each standing for a colour.
void ExpectMap(const Picture& picture, const std::vector<std::string>& rows,
               const std::map<char, Pixel>& colours) {
    // Sizes are asserted first, so a map with too few rows or too short a row fails here instead
    // of being indexed past its end. A map character missing from `colours` makes colours.at throw
    // std::out_of_range.
    ASSERT_EQ(static_cast<int>(rows.size()), picture.Height());
    for (int y = 0; y < picture.Height(); ++y) {
        ASSERT_EQ(static_cast<int>(rows[y].size()), picture.Width());
        for (int x = 0; x < picture.Width(); ++x)
            ASSERT_EQ(picture.At(x, y), colours.at(rows[y][x])) << "at (" << x << ", " << y << ")";
    }
}

// ---- Colours --------------------------------------------------------------------------------

TEST(PixelOfTest, ColourRefsAndSystemColours) {
    // A COLORREF keeps red in its low byte and a pixel keeps red in its high byte, so 0x0000FF
    // becomes 0xFF0000 and 0x123456 becomes 0x563412. Values with the top bit set name system
    // colours by their low byte; an index with no such colour gives black.
    struct Case {
        std::uint32_t colour;
        Pixel pixel;
    };
    const Case cases[] = {
        {0x000000, 0x000000},      {0x0000FF, 0xFF0000},        {0x00FF00, 0x00FF00},
        {0xFF0000, 0x0000FF},      {0x123456, 0x563412},        {0xFFFFFF, 0xFFFFFF},
        {COLOR_BTNFACE, 0xC0C0C0}, {COLOR_BTNSHADOW, 0x808080}, {COLOR_ACTIVECAPTION, 0x000080},
        {0x80000005, 0xFFFFFF},  // window
        {0x80000008, 0x000000},  // window text
        {0x8000001F, 0x000000},  // no such system colour
        {0x800000FF, 0x000000},
    };
    for (const Case& c : cases) EXPECT_EQ(PixelOf(c.colour), c.pixel) << std::hex << c.colour;
}

// ---- Pictures -------------------------------------------------------------------------------

TEST(PictureTest, RowsArePaddedToAnOddNumberOfCacheLinesAndAligned) {
    // Stride is counted in pixels, and the rows are padded to whole 16-pixel lines. Width 17 needs
    // 2 lines, an even number, so it gets 3 lines, a stride of 48. Width 1000 needs 63 lines,
    // already odd, so 1008. Widths 1023 and 1024 both need 64 lines and get 65, which is 1040.
    struct Case {
        int width;
        std::ptrdiff_t stride;
    };
    // Rows of whole 16-pixel lines, one more where their number would be even.
    const Case cases[] = {{1, 16},      {16, 16},     {17, 48},     {1000, 1008}, {1023, 1040},
                          {1024, 1040}, {1280, 1296}, {1281, 1296}, {1920, 1936}, {2048, 2064}};
    for (const Case& c : cases) {
        Picture picture(c.width, 3);
        EXPECT_EQ(picture.Stride(), c.stride) << c.width;
        // Every row, not only the first, must start on a 64-byte boundary, which a stride of whole
        // 16-pixel lines keeps once row 0 is aligned.
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(picture.Row(y)) % 64, 0u) << c.width;
    }
    // Every width: a column walk steps an odd number of cache lines, at most two lines more
    // than the row needs.
    for (int width = 1; width <= 4200; ++width) {
        const Picture picture(width, 1);
        const std::ptrdiff_t stride = picture.Stride();
        // stride < width + 32 allows at most one partly used line plus the one extra line added to
        // make the count odd. stride / 16 % 2 == 1 is that odd count.
        ASSERT_TRUE(stride >= width && stride < width + 32 && stride % 16 == 0 &&
                    stride / 16 % 2 == 1)
            << width << " pixels: stride " << stride;
    }
}

// 1024 × 300 pixels at a stride of 1040 take this picture past the 1 MiB threshold, so row 0 must
// sit on a 2 MiB boundary; 2 << 20 is 2 MiB. The copy is taken before Resize, and the loop then
// checks that both pictures hold their own pixels.
TEST(PictureTest, LargePicturesAreFilledAlignedAndCopied) {
    // Beyond 1 MiB a picture's memory comes in whole 2 MiB blocks; every row still belongs to
    // it alone. 1024 wide: rows of 1040 pixels (65 lines).
    Picture picture(1024, 300, 0xABCDEF);
    EXPECT_EQ(picture.Stride(), 1040);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(picture.Row(0)) % (2 << 20), 0u);
    // One pixel at the far corner differs, so a copy or a resize that drops or shifts the last row
    // or column shows up.
    picture.At(1023, 299) = 0x123456;
    const Picture copy = picture;
    picture.Resize(1030, 301);
    for (int y = 0; y < 301; ++y)
        for (int x = 0; x < 1030; ++x) {
            // After Resize(1030, 301), columns 1024 to 1029 and row 300 are new and must read 0.
            // The old 1024 × 300 area keeps the fill and the marked pixel. The copy, still 1024 ×
            // 300, is only checked in that area.
            const Pixel want = x >= 1024 || y >= 300     ? 0
                               : (x == 1023 && y == 299) ? 0x123456
                                                         : 0xABCDEF;
            ASSERT_EQ(picture.At(x, y), want) << x << ", " << y;
            if (x < 1024 && y < 300) {
                ASSERT_EQ(copy.At(x, y), want) << x << ", " << y;
            }
        }
}

// Each pixel gets its own value, 0x10 * y + x + 1: row 0 holds 1, 2, 3 and row 1 holds 0x11, 0x12,
// 0x13. A shifted or transposed overlap would therefore show.
TEST(PictureTest, ResizeKeepsTheOverlapAndBlackensTheRest) {
    Picture picture(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) picture.At(x, y) = 0x10 * y + x + 1;
    // Growing keeps the old 3 × 2 block at the top left and makes every new pixel 0, not the old
    // fill.
    picture.Resize(5, 3);
    ExpectMap(
        picture, {"abc..", "def..", "....."},
        {{'a', 0x01}, {'b', 0x02}, {'c', 0x03}, {'d', 0x11}, {'e', 0x12}, {'f', 0x13}, {'.', 0}});
    picture.Resize(2, 1);
    ExpectMap(picture, {"ab"}, {{'a', 0x01}, {'b', 0x02}});
    // A width of 0 empties the picture whatever the height.
    picture.Resize(0, 4);
    EXPECT_TRUE(picture.Empty());
}

TEST(PictureTest, CopyKeepsContentAndMoveEmptiesTheSource) {
    Picture picture(2, 2, 0x123456);
    picture.At(1, 1) = 0xABCDEF;
    // The copy owns its pixels: writing the original's (0, 0) afterwards leaves the copy's 'a' in
    // place.
    Picture copy(picture);
    picture.At(0, 0) = 0;
    ExpectMap(copy, {"aa", "ab"}, {{'a', 0x123456}, {'b', 0xABCDEF}});
    Picture assigned;
    assigned = copy;
    ExpectMap(assigned, {"aa", "ab"}, {{'a', 0x123456}, {'b', 0xABCDEF}});

    // After a move, the source reports Empty and width 0 instead of sharing the pixels, and the
    // same holds for move assignment below.
    Picture moved(std::move(copy));
    EXPECT_TRUE(copy.Empty());
    EXPECT_EQ(copy.Width(), 0);
    ExpectMap(moved, {"aa", "ab"}, {{'a', 0x123456}, {'b', 0xABCDEF}});
    assigned = std::move(moved);
    EXPECT_TRUE(moved.Empty());
    EXPECT_EQ(assigned.At(1, 1), 0xABCDEFu);
}

// A negative width or height throws RunError instead of making an empty picture.
TEST(PictureTest, NegativeSizeIsAnError) {
    EXPECT_THROW(Picture(-1, 5), RunError);
    EXPECT_THROW(Picture(5, -1), RunError);
}

// ---- Boxes, lines, clearing -----------------------------------------------------------------

struct ShapeCase {
    const char* name;
    double x1, y1, x2, y2;
    Rect changed;
};

// On a 6 × 5 picture, the box covers both corner pixels in either order and is clipped to the
// picture. Corners round half to even: 0.5 gives 0, 1.5 and 2.5 give 2. In "rounded to nearest",
// 0.6, 0.4, 3.49 and 1.51 give 1, 0, 3 and 2. A box that starts at x = W or y = H is wholly off
// the picture, and one whose corner is not a number draws nothing.
TEST(FillBoxTest, CoversBothCornersInEitherOrderClipped) {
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
        SCOPED_TRACE(c.name);
        Surface surface = MakeSurface(6, 5);
        // The colour is passed as a COLORREF, so the box shows the swapped pixel 0x563412.
        surface.FillBox(c.x1, c.y1, c.x2, c.y2, 0x123456);
        ExpectBox(surface.Image(), c.changed, 0x563412);
    }
}

// A horizontal or vertical line draws from its start pixel up to, but not including, its end
// pixel. So 5 to 1 on row 2 covers 2 to 5, and 6 to 0 covers 1 to 5, since 6 is off the picture
// and 0 is the end. A row at y 2.5 rounds to 2 and a column at x 3.5 rounds to 4, halves to even.
// When both ends round to the same pixel, as 2.4 and 1.6 do, nothing is drawn.
TEST(DrawLineTest, HorizontalAndVerticalLeaveOutTheEndPoint) {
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
        SCOPED_TRACE(c.name);
        Surface surface = MakeSurface(6, 5);
        surface.DrawLine(c.x1, c.y1, c.x2, c.y2, 0x123456);
        ExpectBox(surface.Image(), c.changed, 0x563412);
    }
}

// A slanted line takes one pixel per step along its longer axis and rounds the other coordinate,
// leaving out the end pixel as horizontal and vertical lines do. "shallow backwards" starts at (5,
// 2): x 5, 4, 3, 2, 1 give y 2, 1.6, 1.2, 0.8, 0.4, rounded to rows 2, 2, 1, 1, 0, and (0, 0) is
// the end and stays blank. "steep" gives x = 1 + 0.4 y for rows 0 to 4.
TEST(DrawLineTest, SlantedLinesStepAlongTheLongerAxis) {
    struct Case {
        const char* name;
        double x1, y1, x2, y2;
        std::vector<std::string> map;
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
        SCOPED_TRACE(c.name);
        Surface surface = MakeSurface(6, 5);
        surface.DrawLine(c.x1, c.y1, c.x2, c.y2, 0x123456);
        // Each map is the whole 6 × 5 picture, so a stray pixel anywhere fails, not just a missing
        // one on the line.
        ExpectMap(surface.Image(), c.map, {{'.', Background}, {'o', 0x563412}});
    }
}

// The picture starts white, so a ClearSurface that did nothing would fail. Passing 0 as both
// colours with an empty box demands black everywhere.
TEST(ClearSurfaceTest, BlackensTheWholeImage) {
    Surface surface = MakeSurface(7, 3, colours::White.ToPixel());
    surface.ClearSurface();
    ExpectBox(surface.Image(), {}, 0, 0);
}

// ---- Dots -----------------------------------------------------------------------------------

TEST(DrawPointTest, DotsAreDiscsOfThePenWidth) {
    // Each case draws one dot with the given PenWidth at (x, y) in the COLORREF 0x123456, which
    // shows as the pixel 0x563412.
    struct Case {
        const char* name;
        int width;
        double x, y;
        std::vector<std::string> map;
    };
    // Widths of 0 and below count as 1. The -3 case also checks rounding: 2.5 and 1.5 both round
    // to 2, halves to even. An odd width centres its disc on the pixel's centre. For width 5 at
    // (5, 5), pixel (4, 3) lies √5 ≈ 2.24 from (5.5, 5.5) and is drawn, while (2, 4) lies √10 away
    // and is not.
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
        SCOPED_TRACE(c.name);
        // A fresh 5 × 5 surface per case, so each map sees only its own dot.
        Surface surface = MakeSurface(5, 5);
        surface.PenWidth = c.width;
        surface.DrawPoint(c.x, c.y, 0x123456);
        ExpectMap(surface.Image(), c.map, {{'.', Background}, {'o', 0x563412}});
    }
}

// The width-20 dot at the corner (20, 20) is big enough that a shifted centre or a row one pixel
// too wide breaks the counts or the symmetry checked here.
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
                // A drawn pixel outside columns and rows 10 to 29, the centre ±10, would mean the
                // disc reaches past its radius.
                EXPECT_TRUE(x >= 10 && x <= 29 && y >= 10 && y <= 29) << x << ", " << y;
            }
            // The mirror images about the middle column and middle row, and the copy with x and y
            // swapped, must match pixel for pixel. All three hold only for a disc centred on the
            // corner (20, 20).
            EXPECT_EQ(on, image.At(39 - x, y) == white) << x << ", " << y;
            EXPECT_EQ(on, image.At(x, 39 - y) == white) << x << ", " << y;
            EXPECT_EQ(on, image.At(y, x) == white) << x << ", " << y;
        }
    }
    // 316 is the 158 pixels of one half of the rows, listed at the top of this test, taken twice.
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

// The same dot drawn at (3, 2) is the whole one moved by (-17, -18), so each clipped pixel is
// compared with pixel (x + 17, y + 18) of the unclipped drawing.
TEST(DrawPointTest, Width20ClippedAtTheEdgeKeepsItsShape) {
    Surface whole = MakeSurface(40, 40);
    whole.PenWidth = 20;
    whole.DrawPoint(20, 20, colours::White.Colorref());
    Surface clipped = MakeSurface(15, 12);
    clipped.PenWidth = 20;
    clipped.DrawPoint(3, 2,
                      colours::White.Colorref());  // its left 7 columns and top 8 rows lie outside
    // Rows -8 to 11 and columns -7 to 12 of the disc fall on this 15 × 12 picture's grid, so every
    // row it keeps is compared.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 15; ++x)
            ASSERT_EQ(clipped.Image().At(x, y), whole.Image().At(x + 17, y + 18)) << x << ", " << y;
}

// ---- Circles --------------------------------------------------------------------------------

const std::map<char, Pixel> CircleColours = {
    {'.', Background}, {'o', colours::White.ToPixel()}, {'#', 0x563412}};

// InkColor draws the outline in white ('o'). BrushColor fills the inside as '#' only while
// BrushSolid is set. Radii round half to even, so 0.5 gives 0 and 1.5 gives 2; a radius of 0 or
// below draws the centre pixel alone in ink. A huge radius puts the outline off the picture and
// leaves the brush everywhere, and a radius that is not a number draws nothing.
TEST(DrawCircleTest, OutlineInInkAndInsideInBrush) {
    struct Case {
        const char* name;
        double x, y, radius;
        bool solid;
        std::vector<std::string> map;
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
        SCOPED_TRACE(c.name);
        Surface surface = MakeSurface(7, 7);
        surface.InkColor = colours::White.Colorref();
        surface.BrushColor = 0x123456;
        // Without the brush, the inside keeps the background, as the map of "radius 2 without the
        // brush" shows.
        surface.BrushSolid = c.solid;
        surface.DrawCircle(c.x, c.y, c.radius);
        ExpectMap(surface.Image(), c.map, CircleColours);
    }
}

// ---- Block transfers ------------------------------------------------------------------------

// Source 3 x 2: 0x101 0x202 0x303 / 0x404 0x505 0x606, onto a 5 x 4 target of 0x0FF.
// Copy shows 0xN0N, OR 0xNFF, AND 0x00N.
Picture BlitSource() {
    // Pixel n of the source, counting from 1 across the rows, holds 0x101 * n, so each source
    // pixel and its result under each raster code can be told apart in a map.
    Picture source(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) source.At(x, y) = 0x101 * (3 * y + x + 1);
    return source;
}

// Each case transfers a w × h block from (sx, sy) of the source to (x, y) of a 5 × 4 target of
// 0x0FF. BitBlt returns 1 every time, including clipped and empty blocks. Where the block reads
// outside the source, the target keeps its pixel, as in "source left of its picture": source
// column -1 leaves target column 0 unchanged and source columns 0 and 1 land at x 1 and 2. Sizes
// and positions near INT_MAX and INT_MIN must clip without wrapping round. A block at INT_MIN that
// is INT_MAX wide ends at column -1, so it draws nothing.
TEST(BitBltTest, RasterCodesAndClippingOnEverySide) {
    struct Case {
        const char* name;
        std::uint32_t rop;
        int x, y, w, h, sx, sy;
        std::vector<std::string> after;
    };
    // Source pixel n (0x101 * n) copied shows as the digit n, ORed over 0x0FF as the n-th
    // small letter (0xnFF), ANDed as the n-th capital (0x00n).
    const std::map<char, Pixel> colours = {{'.', 0x0FF}, {'1', 0x101}, {'2', 0x202}, {'3', 0x303},
                                           {'4', 0x404}, {'5', 0x505}, {'6', 0x606}, {'a', 0x1FF},
                                           {'b', 0x2FF}, {'c', 0x3FF}, {'d', 0x4FF}, {'e', 0x5FF},
                                           {'f', 0x6FF}, {'A', 0x001}, {'B', 0x002}, {'C', 0x003},
                                           {'D', 0x004}, {'E', 0x005}, {'F', 0x006}};
    // clang-format off
    const Case cases[] = {
        {"copy inside",   SRCCOPY,  1, 1, 3, 2, 0, 0, {".....", ".123.", ".456.", "....."}},
        {"or inside",     SRCPAINT, 1, 1, 3, 2, 0, 0, {".....", ".abc.", ".def.", "....."}},
        {"and inside",    SRCAND,   1, 1, 3, 2, 0, 0, {".....", ".ABC.", ".DEF.", "....."}},
        {"part of the source", SRCCOPY, 0, 0, 2, 1, 1, 1, {"56...", ".....", ".....", "....."}},
        {"clipped left and top", SRCCOPY, -1, -1, 3, 2, 0, 0,
         {"56...", ".....", ".....", "....."}},
        {"clipped right and bottom", SRCPAINT, 3, 3, 3, 2, 0, 0,
         {".....", ".....", ".....", "...ab"}},
        {"source left of its picture", SRCCOPY, 0, 0, 3, 2, -1, 0,
         {".12..", ".45..", ".....", "....."}},
        {"source above its picture", SRCAND, 0, 0, 3, 2, 0, -1,
         {".....", "ABC..", ".....", "....."}},
        {"source beyond right and bottom", SRCCOPY, 2, 1, 3, 3, 1, 1,
         {".....", "..56.", ".....", "....."}},
        {"block larger than everything", SRCCOPY, 0, 0, INT_MAX, INT_MAX, 0, 0,
         {"123..", "456..", ".....", "....."}},
        {"target at INT_MIN", SRCCOPY, INT_MIN, 0, INT_MAX, 2, 0, 0,
         {".....", ".....", ".....", "....."}},
        {"target at INT_MAX", SRCCOPY, INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0, 0,
         {".....", ".....", ".....", "....."}},
        {"source at INT_MIN", SRCPAINT, 0, 0, 3, 2, INT_MIN, INT_MIN,
         {".....", ".....", ".....", "....."}},
        {"right of the target", SRCCOPY, 5, 0, 3, 2, 0, 0, {".....", ".....", ".....", "....."}},
        {"left of the target", SRCCOPY, -3, 0, 3, 2, 0, 0, {".....", ".....", ".....", "....."}},
        {"width 0", SRCCOPY, 0, 0, 0, 2, 0, 0, {".....", ".....", ".....", "....."}},
        {"negative height", SRCCOPY, 0, 0, 3, -2, 0, 0, {".....", ".....", ".....", "....."}},
    };
    // clang-format on
    const Picture source = BlitSource();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new target and a new copy of the source for each case, so every map starts from the
        // same pixels.
        Picture target(5, 4, 0x0FF);
        Picture from = source;
        EXPECT_EQ(BitBlt(DeviceContext(target), c.x, c.y, c.w, c.h, DeviceContext(from), c.sx, c.sy,
                         c.rop),
                  1);
        // The map covers the whole target, so a transfer that writes outside its clipped block
        // also fails.
        ExpectMap(target, c.after, colours);
    }
}

// A null or empty context on either side draws nothing and still returns 1. A raster code other
// than the three tested above throws RunError and leaves the target as it was, which the second
// ExpectBox checks.
TEST(BitBltTest, EmptyContextsDrawNothingAndUnknownCodesFail) {
    Picture target(2, 2, 0x0FF);
    Picture source = BlitSource();
    Picture empty;
    EXPECT_EQ(BitBlt(nullptr, 0, 0, 2, 2, &source, 0, 0, SRCCOPY), 1);
    EXPECT_EQ(BitBlt(&target, 0, 0, 2, 2, nullptr, 0, 0, SRCCOPY), 1);
    EXPECT_EQ(BitBlt(&target, 0, 0, 2, 2, &empty, 0, 0, SRCCOPY), 1);
    EXPECT_EQ(BitBlt(&empty, 0, 0, 2, 2, &source, 0, 0, SRCCOPY), 1);
    ExpectBox(target, {}, 0, 0x0FF);
    EXPECT_THROW(BitBlt(&target, 0, 0, 2, 2, &source, 0, 0, 0x00660046 /* SRCINVERT */), RunError);
    EXPECT_THROW(BitBlt(&target, 0, 0, 2, 2, &source, 0, 0, 0), RunError);
    ExpectBox(target, {}, 0, 0x0FF);
}

// When source and target are blocks of one picture that overlap, the result is that of reading the
// whole source before writing. For "copy right", 1 2 3 4 5 becomes 1 1 2 3 4, whereas copying in
// place from the left would give 1 1 1 1 1. For "or right", each pixel from the second on is ORed
// with its left neighbour's old value: 2|1 = 3, 4|2 = 6, 8|4 = 12, 16|8 = 24.
TEST(BitBltTest, OverlappingBlocksOfOnePictureReadTheSourceFirst) {
    struct Case {
        const char* name;
        std::uint32_t rop;
        bool across;
        int to, from;
        std::vector<Pixel> before, after;
    };
    const Case cases[] = {
        {"copy right", SRCCOPY, true, 1, 0, {1, 2, 3, 4, 5}, {1, 1, 2, 3, 4}},
        {"copy left", SRCCOPY, true, 0, 1, {1, 2, 3, 4, 5}, {2, 3, 4, 5, 5}},
        {"or right", SRCPAINT, true, 1, 0, {1, 2, 4, 8, 16}, {1, 3, 6, 12, 24}},
        {"or left", SRCPAINT, true, 0, 1, {1, 2, 4, 8, 16}, {3, 6, 12, 24, 16}},
        {"and right", SRCAND, true, 1, 0, {3, 6, 12, 24, 48}, {3, 2, 4, 8, 16}},
        {"and left", SRCAND, true, 0, 1, {3, 6, 12, 24, 48}, {2, 4, 8, 16, 48}},
        {"copy down", SRCCOPY, false, 1, 0, {1, 2, 3, 4, 5}, {1, 1, 2, 3, 4}},
        {"copy up", SRCCOPY, false, 0, 1, {1, 2, 3, 4, 5}, {2, 3, 4, 5, 5}},
        {"or down", SRCPAINT, false, 1, 0, {1, 2, 4, 8, 16}, {1, 3, 6, 12, 24}},
        {"and up", SRCAND, false, 0, 1, {3, 6, 12, 24, 48}, {2, 4, 8, 16, 48}},
        {"onto itself", SRCPAINT, true, 0, 0, {1, 2, 4, 8, 16}, {1, 2, 4, 8, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Five pixels in one row when `across` is set, otherwise in one column, so the same before
        // and after lists test both directions.
        Picture picture(c.across ? 5 : 1, c.across ? 1 : 5);
        for (int i = 0; i < 5; ++i) (c.across ? picture.At(i, 0) : picture.At(0, i)) = c.before[i];
        // A 4-pixel block moved by one pixel: `to` and `from` differ by one, or are equal for
        // "onto itself", where OR with itself changes nothing.
        if (c.across)
            BitBlt(&picture, c.to, 0, 4, 1, &picture, c.from, 0, c.rop);
        else
            BitBlt(&picture, 0, c.to, 1, 4, &picture, 0, c.from, c.rop);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(c.across ? picture.At(i, 0) : picture.At(0, i), c.after[i]) << i;
    }
}

// ---- Stretching -----------------------------------------------------------------------------

// A 160 x 120 frame whose pixel (x, y) holds x * 0x1000 + y.
Picture NumberedFrame(int width = 160, int height = 120) {
    // x * 0x1000 + y keeps the column in the bits above the row, so any sampled value shows which
    // source pixel it came from. The last pixel (159, 119) holds 0x9F077.
    Picture frame(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) frame.At(x, y) = static_cast<Pixel>(x * 0x1000 + y);
    return frame;
}

// Each target pixel samples the source pixel that holds its centre mapped into the source,
// rounding down. Enlarged 2.5 times, target (4, 3) maps to (4.5 × 0.4, 3.5 × 0.4) = (1.8, 1.4),
// hence source (1, 1), 0x01001. Reduced 1.6 times, target (1, 2) maps to (2.4, 4.0), hence
// 0x02004.
TEST(StretchPictureTest, SamplesSourcePixelCentres) {
    struct Sample {
        int x, y;
        Pixel pixel;
    };
    struct Case {
        const char* name;
        int width, height;
        Picture frame;
        std::vector<Sample> samples;
    };
    // clang-format off
    const Case cases[] = {
        // 160 / 400 = 0.4: columns 0.2, 0.6, 1.0, 1.4, 1.8, 2.2 ... 159.8.
        {"enlarged 2.5 times", 400, 300, NumberedFrame(),
         {{0, 0, 0x00000}, {1, 1, 0x00000}, {2, 2, 0x01001}, {4, 3, 0x01001}, {5, 0, 0x02000},
          {2, 5, 0x01002}, {399, 299, 0x9F077}, {399, 0, 0x9F000}}},
        // 160 / 100 = 1.6: columns 0.8, 2.4, 4.0, 5.6 ... 159.2.
        {"reduced 1.6 times", 100, 75, NumberedFrame(),
         {{0, 0, 0x00000}, {1, 2, 0x02004}, {2, 1, 0x04002}, {3, 3, 0x05005}, {99, 74, 0x9F077}}},
        // An 80 x 60 frame fills half of the 160 x 120 rectangle; past it the samples are black.
        {"frame smaller than the rectangle", 400, 300, NumberedFrame(80, 60),
         {{199, 149, 0x4F03B}, {0, 149, 0x0003B}, {200, 0, 0}, {0, 150, 0}, {399, 299, 0}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface surface = MakeSurface(c.width, c.height);
        surface.StretchPicture(c.frame, 0, 0, c.width, c.height, 0, 0, 160, 120, SRCCOPY);
        for (const Sample& s : c.samples)
            EXPECT_EQ(surface.Image().At(s.x, s.y), s.pixel) << s.x << ", " << s.y;
        // Every target pixel of the rectangle is written, black where its sample lies outside the
        // frame, so no background may be left.
        for (int y = 0; y < c.height; ++y)  // nothing left of the background
            for (int x = 0; x < c.width; ++x) ASSERT_NE(surface.Image().At(x, y), Background);
    }
}

// Small cases with every target pixel written out. Where the sample falls outside the source, the
// pixel becomes black '0'; an empty target rectangle or one off the surface leaves the background
// '.'. In "strip before its left end", target columns 0 to 3 map to -0.75, -0.25, 0.25 and 0.75 of
// the strip. Rounding down puts the first two on column -1, hence black, and the last two on
// column 0, which holds 1.
TEST(StretchPictureTest, ExactPixelsOfSmallRectangles) {
    Picture square(2, 2);
    square.At(0, 0) = 0xA;
    square.At(1, 0) = 0xB;
    square.At(0, 1) = 0xC;
    square.At(1, 1) = 0xD;
    Picture strip(4, 1);
    for (int x = 0; x < 4; ++x) strip.At(x, 0) = x + 1;
    const std::map<char, Pixel> colours = {{'.', Background}, {'0', 0},  {'1', 1},   {'2', 2},
                                           {'3', 3},          {'4', 4},  {'A', 0xA}, {'B', 0xB},
                                           {'C', 0xC},        {'D', 0xD}};
    struct Case {
        const char* name;
        const Picture* source;
        double x, y, w, h, sx, sy, sw, sh;
        std::vector<std::string> map;
    };
    // A picture with no pixels: every sample lies outside it, so the whole target rectangle turns
    // black.
    const Picture empty;
    // clang-format off
    const Case cases[] = {
        {"doubled", &square, 0, 0, 4, 4, 0, 0, 2, 2, {"AABB", "AABB", "CCDD", "CCDD"}},
        {"doubled, clipped top-left", &square, -1, -1, 4, 4, 0, 0, 2, 2,
         {"ABB.", "CDD.", "CDD.", "...."}},
        {"doubled, clipped bottom-right", &square, 2, 3, 4, 4, 0, 0, 2, 2,
         {"....", "....", "....", "..AA"}},
        {"strip from column 2", &strip, 0, 1, 4, 1, 2, 0, 2, 1, {"....", "3344", "....", "...."}},
        {"strip past its right end", &strip, 0, 1, 4, 1, 3, 0, 2, 1,
         {"....", "4400", "....", "...."}},
        {"strip before its left end", &strip, 0, 1, 4, 1, -1, 0, 2, 1,
         {"....", "0011", "....", "...."}},
        // Centres 0.5 and 1.5 of the destination fall on source columns 1 and 3.
        {"halved", &strip, 0, 0, 2, 1, 0, 0, 4, 1, {"24..", "....", "....", "...."}},
        {"empty picture gives black", &empty, 1, 1, 2, 2, 0, 0, 160, 120,
         {"....", ".00.", ".00.", "...."}},
        {"empty rectangle", &square, 0, 0, 0, 4, 0, 0, 2, 2, {"....", "....", "....", "...."}},
        {"wholly outside", &square, 4, 0, 4, 4, 0, 0, 2, 2, {"....", "....", "....", "...."}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface surface = MakeSurface(4, 4);
        surface.StretchPicture(*c.source, c.x, c.y, c.w, c.h, c.sx, c.sy, c.sw, c.sh, SRCCOPY);
        ExpectMap(surface.Image(), c.map, colours);
    }
}

// A raster code other than SRCCOPY throws RunError before drawing. The empty box with the default
// background checks that the 4 × 4 surface is left untouched.
TEST(StretchPictureTest, OnlyCopyIsSupported) {
    Surface surface = MakeSurface(4, 4);
    const Picture frame = NumberedFrame(4, 4);
    EXPECT_THROW(surface.StretchPicture(frame, 0, 0, 4, 4, 0, 0, 4, 4, SRCPAINT), RunError);
    EXPECT_THROW(surface.StretchPicture(frame, 0, 0, 4, 4, 0, 0, 4, 4, 0), RunError);
    ExpectBox(surface.Image(), {}, 0);
}

TEST(StretchPictureTest, FromItsOwnImage) {
    // 1 2 3 4, its first two pixels stretched over the last three: 1 1 2 2. Written in place
    // from the left, the 2 would be overwritten before it is read.
    Surface surface = MakeSurface(4, 1);
    for (int x = 0; x < 4; ++x) surface.Image().At(x, 0) = x + 1;
    // Target columns 1 to 3 map their centres to 0.33, 1.0 and 1.67 of the two-pixel source, which
    // gives source columns 0, 1 and 1.
    surface.StretchPicture(surface.Image(), 1, 0, 3, 1, 0, 0, 2, 1, SRCCOPY);
    ExpectMap(surface.Image(), {"1122"}, {{'1', 1}, {'2', 2}});
}

// ---- Text -----------------------------------------------------------------------------------

TEST(PrintTextTest, BlendsGlyphCoverageAndChangesNothingElse) {
    // Yellow ink over a dark grey, so the red and green channels blend upward and blue blends
    // downward, and both directions of rounding are checked.
    Surface surface = MakeSurface(120, 40, 0x202020);
    surface.InkColor = colours::Yellow.Colorref();  // the pixel 0xFFFF00
    surface.TextSize = 10;
    surface.TextX = 10.4;
    // TextX 10.4 rounds to 10, and 4.5 rounds to 4, half to even, which is why the mask is laid at
    // (10, 4) below.
    surface.TextY = 4.5;  // rounds to 4
    surface.PrintText("Test(1):");
    // PrintText leaves the text position where it was instead of moving it past the text.
    EXPECT_EQ(surface.TextX, 10.4);
    EXPECT_EQ(surface.TextY, 4.5);

    // The same text and size drawn into a coverage mask, stored row by row with `width` values per
    // row. The test compares each pixel with it.
    const TextMask& mask = RenderText("Test(1):", 10);
    ASSERT_GT(mask.width, 0);
    int full = 0, partial = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 120; ++x) {
            const Pixel pixel = surface.Image().At(x, y);
            const int mx = x - 10, my = y - 4;
            const bool in_box = mx >= 0 && mx < mask.width && my >= 0 && my < mask.height;
            const unsigned a = in_box ? mask.coverage[my * mask.width + mx] : 0;
            // Coverage 0 leaves the pixel alone, 255 writes the ink, and anything between blends
            // ink and background with rounding: (ink × a + background × (255 − a) + 127) / 255 per
            // channel. At a = 128 this gives 144 for red and green and 16 for blue, the pixel
            // 0x909010.
            if (a == 0) {
                ASSERT_EQ(pixel, 0x202020u) << x << ", " << y;
            } else if (a == 255) {
                ASSERT_EQ(pixel, 0xFFFF00u) << x << ", " << y;
                ++full;
            } else {
                // Red and green blend 0xFF over 0x20; blue 0x00 over 0x20.
                const unsigned up = (0xFF * a + 0x20 * (255 - a) + 127) / 255;
                const unsigned down = (0x20 * (255 - a) + 127) / 255;
                ASSERT_EQ(pixel, (up << 16) | (up << 8) | down) << x << ", " << y << " a " << a;
                ++partial;
            }
        }
    }
    // Both counts must be non-zero, so the checks above cannot pass just because no pixel was
    // drawn or no edge was blended.
    EXPECT_GT(full, 0);
    EXPECT_GT(partial, 10);
}

// InkColor keeps its default here, which this test needs to be white. The default TextSize is
// passed to RenderText so that both draw the same glyphs.
TEST(PrintTextTest, WhiteOnBlackShowsTheCoverage) {
    // White over black at coverage a: (255 a + 127) / 255 = a in every channel.
    Surface surface = MakeSurface(60, 30, 0);
    surface.TextX = 2;
    surface.TextY = 2;
    surface.PrintText("Wo");
    const TextMask& mask = RenderText("Wo", surface.TextSize);
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            const unsigned a = mask.coverage[y * mask.width + x];
            ASSERT_EQ(surface.Image().At(x + 2, y + 2), a * 0x010101u) << x << ", " << y;
        }
}

// PrintText of a number draws exactly what PrintText draws for its decimal text with a blank or
// minus in front and a blank after. INT_MIN is the case whose value cannot be negated as an int32,
// and it must still print all of its digits.
TEST(PrintTextTest, NumbersGetABlankOrMinusAndATrailingBlank) {
    struct Case {
        std::int32_t number;
        const char* text;
    };
    const Case cases[] = {{0, " 0 "},
                          {7, " 7 "},
                          {-5, "-5 "},
                          {138000, " 138000 "},
                          {INT_MIN, "-2147483648 "},
                          {INT_MAX, " 2147483647 "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Surface as_number = MakeSurface(150, 30, 0);
        Surface as_text = MakeSurface(150, 30, 0);
        as_number.TextX = as_text.TextX = 3;
        as_number.TextY = as_text.TextY = 2;
        as_number.PrintText(c.number);
        as_text.PrintText(c.text);
        // `drawn` makes sure the number drew something at all, so the comparison cannot pass on
        // two blank pictures.
        bool differs = false, drawn = false;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 150; ++x) {
                differs |= as_number.Image().At(x, y) != as_text.Image().At(x, y);
                drawn |= as_number.Image().At(x, y) != 0;
            }
        EXPECT_FALSE(differs);
        EXPECT_TRUE(drawn);
    }
    // The blanks are there: " 0 " is wider than "0", and its first column is empty.
    const TextMask& padded = RenderText(" 0 ", 10);
    const TextMask& bare = RenderText("0", 10);
    EXPECT_GT(padded.width, bare.width);
    for (int y = 0; y < padded.height; ++y) EXPECT_EQ(padded.coverage[y * padded.width], 0);
}

// Text placed off every edge, and at positions far past the int range, must draw exactly the part
// of its mask that lands on the 40 × 30 picture and nothing else.
TEST(PrintTextTest, ClippedAtEveryEdge) {
    const TextMask& mask = RenderText("Clip", 20);
    struct Case {
        double x, y;
    };
    const Case cases[] = {{-5, -3}, {30, 20}, {-1e12, 0}, {0, 1e12}, {INT_MIN, INT_MAX}};
    for (const Case& c : cases) {
        Surface surface = MakeSurface(40, 30, 0);
        surface.TextSize = 20;
        surface.TextX = c.x;
        surface.TextY = c.y;
        surface.PrintText("Clip");
        // Clamped to ±2e9 so the casts to int stay in range. Any position that far out puts the
        // whole mask off the picture, so the expected picture is black either way.
        const int left = static_cast<int>(std::clamp(c.x, -2e9, 2e9));
        const int top = static_cast<int>(std::clamp(c.y, -2e9, 2e9));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                // Taken in 64 bits so that offsets of about 2e9, and their products with the mask
                // width, cannot overflow.
                const std::int64_t mx = std::int64_t{x} - left, my = std::int64_t{y} - top;
                const bool in_box = mx >= 0 && mx < mask.width && my >= 0 && my < mask.height;
                const unsigned a = in_box ? mask.coverage[my * mask.width + mx] : 0;
                ASSERT_EQ(surface.Image().At(x, y), a * 0x010101u) << x << ", " << y;
            }
    }
}

// ---- Every fast path against a plain loop ---------------------------------------------------

class RandomShapes {
public:
    // A fixed seed makes every run draw the same shapes, so a failure can be repeated.
    explicit RandomShapes(std::uint64_t seed) : rng_(seed) {}
    // Both bounds are included.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    // True in `percent` of calls out of 100.
    bool Chance(int percent) { return Int(1, 100) <= percent; }
    // Mostly near the picture, in whole and half pixels; sometimes extreme.
    double Coordinate(int size) {
        // Values far outside the picture and outside the int range, which the drawing calls must
        // clamp or reject without overflowing.
        static const double extremes[] = {
            1e12,         -1e12,         double{INT_MIN}, double{INT_MAX},
            1073741824.0, -1073741824.5, 1e300,           -1e300};
        if (Chance(8)) return extremes[Int(0, 7)];
        // Mostly from half a picture before it to half a picture past it, 4 pixels further each
        // way. On a picture 6 wide that is -7 to 13. A half pixel is added 30% of the time to
        // reach the round-half-to-even cases.
        return Int(-4 - size / 2, size + size / 2 + 4) + (Chance(30) ? 0.5 : 0.0);
    }
    // Extremes at and next to the int limits test the transfer arithmetic for overflow. Other
    // values fall from one size before the picture to one size past it, 4 more each way.
    int IntCoordinate(int size) {
        static const int extremes[] = {INT_MIN,     INT_MAX,  INT_MIN + 1,
                                       INT_MAX - 1, -1 << 30, 1 << 30};
        if (Chance(8)) return extremes[Int(0, 5)];
        return Int(-4 - size, 2 * size + 4);
    }
    // Only the low 24 bits, the colour bytes of a COLORREF.
    Pixel Colour() { return static_cast<Pixel>(rng_()) & 0xFFFFFF; }
    // Fills every pixel with full random values, so a pixel written by mistake almost surely
    // differs from what the reference left there.
    void Scribble(Picture& p) {
        for (int y = 0; y < p.Height(); ++y)
            for (int x = 0; x < p.Width(); ++x) p.At(x, y) = static_cast<Pixel>(rng_());
    }

private:
    std::mt19937_64 rng_;
};

// Compares over want's size. As with the helpers above, the ASSERT leaves only this function,
// which is why each loop checks HasFatalFailure after calling it.
void ExpectSame(const Picture& got, const Picture& want, const std::string& what) {
    for (int y = 0; y < want.Height(); ++y)
        for (int x = 0; x < want.Width(); ++x)
            ASSERT_EQ(got.At(x, y), want.At(x, y)) << what << " at (" << x << ", " << y << ")";
}

struct Size {
    int width, height;
};
// Tiny pictures for the edges, and wider and taller ones whose rows and columns run over
// several vector widths (16 pixels) and scatters (8 rows), with rows that do not start on one.
constexpr Size TargetSizes[] = {{1, 1}, {7, 5}, {33, 17}, {5, 40}, {83, 45}, {150, 9}, {19, 77}};

// Every set of kernels this machine can run, each in turn: the best one is used from the
// start, and the narrower ones must draw the same pixels.
std::vector<raster::Isa> IsasHere() {
    // Baseline is always tried. The wider sets are added only where BestIsa reaches them, so each
    // test instance runs on kernels this machine can execute.
    std::vector<raster::Isa> isas = {raster::Isa::Baseline};
    if (raster::BestIsa() >= raster::Isa::Avx2) isas.push_back(raster::Isa::Avx2);
    if (raster::BestIsa() >= raster::Isa::Avx512) isas.push_back(raster::Isa::Avx512);
    return isas;
}

}  // namespace

namespace raster {
// Found by googletest in the namespace of Isa, so a failing parameterised test prints the set's
// name instead of raw bytes.
void PrintTo(Isa isa, std::ostream* out) {
    *out << IsaName(isa) << " kernels";
}
}  // namespace raster

namespace {

// Switches to a set of kernels; the best one again when the test ends, even on a failure.
class UsingIsa {
public:
    // The destructor restores BestIsa whenever the object goes out of scope, including the early
    // returns after a fatal failure. Copying is deleted so the restore happens once.
    explicit UsingIsa(raster::Isa isa) { raster::UseIsa(isa); }
    ~UsingIsa() { raster::UseIsa(raster::BestIsa()); }
    UsingIsa(const UsingIsa&) = delete;
    UsingIsa& operator=(const UsingIsa&) = delete;
};

// The active set starts as the best one, can be lowered to Baseline, and a request beyond the
// machine falls back to its best. That last call also leaves the best set active for the tests
// that follow.
TEST(SurfaceDifferentialTest, EveryKernelSetIsTried) {
    // The x86-64 machines this runs on have SSE2 at least; the test below covers what they have.
    EXPECT_EQ(raster::ActiveIsa(), raster::BestIsa());
    raster::UseIsa(raster::Isa::Baseline);
    EXPECT_EQ(raster::ActiveIsa(), raster::Isa::Baseline);
    raster::UseIsa(raster::Isa::Avx512);  // beyond what the machine has: its best
    EXPECT_EQ(raster::ActiveIsa(), raster::BestIsa());
}

class SurfaceDifferentialByIsa : public testing::TestWithParam<raster::Isa> {};

// Test names may hold only letters, digits and underscores, so every other character of IsaName is
// dropped from the instance name.
INSTANTIATE_TEST_SUITE_P(Kernels, SurfaceDifferentialByIsa, testing::ValuesIn(IsasHere()),
                         [](const testing::TestParamInfo<raster::Isa>& kernels) {
                             std::string name = raster::IsaName(kernels.param);
                             name.erase(std::remove_if(name.begin(), name.end(),
                                                       [](char c) { return !std::isalnum(c); }),
                                        name.end());
                             return name;
                         });

// Each round scribbles a target, copies it as `want`, then draws one random shape on the surface
// and the same shape with the plain reference loops on `want`. round % 5 picks the shape: 0 a box,
// 1 a line, 2 a dot, 3 a filled circle and 4 an outline only. Over 300 rounds per size that is 60
// each of boxes, lines and dots and 120 circles.
TEST_P(SurfaceDifferentialByIsa, BoxesLinesDotsAndCirclesMatchPlainLoops) {
    const UsingIsa using_isa(GetParam());
    RandomShapes random(20240601);
    for (const Size size : TargetSizes) {
        for (int round = 0; round < 300; ++round) {
            Surface surface(size.width, size.height);
            random.Scribble(surface.Image());
            Picture want = surface.Image();
            const int W = size.width, H = size.height;
            const double x1 = random.Coordinate(W), y1 = random.Coordinate(H);
            double x2 = random.Coordinate(W), y2 = random.Coordinate(H);
            const Pixel colour = random.Colour();
            // The Surface takes the COLORREF while the reference functions take the pixel it
            // becomes.
            const Pixel pixel = PixelOf(colour);
            std::string what;
            switch (round % 5) {
                case 0:
                    what = "box";
                    surface.FillBox(x1, y1, x2, y2, colour);
                    RefFillBox(want, x1, y1, x2, y2, pixel);
                    break;
                case 1:
                    what = "line";
                    // Both chances can hit in one round, which gives a line of zero length.
                    if (random.Chance(25)) y2 = y1;  // horizontal
                    if (random.Chance(25)) x2 = x1;  // vertical
                    surface.DrawLine(x1, y1, x2, y2, colour);
                    RefLine(want, x1, y1, x2, y2, pixel);
                    break;
                case 2: {
                    what = "dot";
                    static const int widths[] = {1,  2,  3,  4,    5,      8,
                                                 13, 20, 21, 4097, 100000, INT_MAX};
                    // Mostly 1 to 25. The listed widths include ones far wider than any target, up
                    // to INT_MAX, which must clip without overflowing.
                    surface.PenWidth =
                        random.Chance(80) ? random.Int(1, 25) : widths[random.Int(0, 11)];
                    // Half the dots go through the overload for double coordinates, the other half
                    // through the int one, with int extremes.
                    if (random.Chance(50)) {
                        surface.DrawPoint(x1, y1, colour);
                        RefDot(want, surface.PenWidth, x1, y1, pixel);
                    } else {  // the entry for whole-number coordinates
                        const int ix = random.IntCoordinate(W), iy = random.IntCoordinate(H);
                        surface.DrawPoint(ix, iy, colour);
                        RefDot(want, surface.PenWidth, ix, iy, pixel);
                        what += " whole (" + std::to_string(ix) + ", " + std::to_string(iy) + ")";
                    }
                    what += " width " + std::to_string(surface.PenWidth);
                    break;
                }
                case 3:
                case 4: {
                    what = "circle";
                    // Mostly whole radii from -1 to twice the larger side, sometimes with a half
                    // added. Otherwise a coordinate value, which may be an extreme such as ±1e300.
                    const double radius = random.Chance(85) ? random.Int(-1, 2 * std::max(W, H)) +
                                                                  (random.Chance(20) ? 0.5 : 0.0)
                                                            : random.Coordinate(W);
                    surface.InkColor = colour;
                    surface.BrushColor = random.Colour();
                    surface.BrushSolid = round % 5 == 3;
                    surface.DrawCircle(x1, y1, radius);
                    RefCircle(want, x1, y1, radius, pixel, PixelOf(surface.BrushColor),
                              surface.BrushSolid);
                    what += " radius " + std::to_string(radius);
                    break;
                }
            }
            // The message names the shape and its inputs, so a failing round can be drawn again by
            // hand. x2 and y2 are printed even for dots and circles, which do not use them.
            what += " (" + std::to_string(x1) + ", " + std::to_string(y1) + ")-(" +
                    std::to_string(x2) + ", " + std::to_string(y2) + ") on " + std::to_string(W) +
                    " x " + std::to_string(H);
            ExpectSame(surface.Image(), want, what);
            // Stops at the first failing round instead of reporting the other hundreds of rounds.
            if (HasFatalFailure()) return;
        }
    }
}

// Two rounds out of three transfer a random block with one of the three raster codes, and every
// third round stretches. Each result is compared with the reference loops on a copy of the
// scribbled target.
TEST_P(SurfaceDifferentialByIsa, BlitsAndStretchesMatchPlainLoops) {
    const UsingIsa using_isa(GetParam());
    RandomShapes random(77);
    const std::uint32_t rops[] = {SRCCOPY, SRCPAINT, SRCAND};
    for (const Size size : TargetSizes) {
        for (int round = 0; round < 300; ++round) {
            const int W = size.width, H = size.height;
            Picture source(random.Int(1, 40), random.Int(1, 30));
            random.Scribble(source);
            Surface surface(W, H);
            random.Scribble(surface.Image());
            Picture want = surface.Image();
            std::string what;
            // Widths and heights from -1 include empty and negative blocks. Ten percent of the
            // time they are int extremes instead.
            if (round % 3 != 2) {
                const std::uint32_t rop = rops[random.Int(0, 2)];
                const int x = random.IntCoordinate(W), y = random.IntCoordinate(H);
                const int w = random.Chance(90) ? random.Int(-1, W + 20) : random.IntCoordinate(50);
                const int h = random.Chance(90) ? random.Int(-1, H + 20) : random.IntCoordinate(40);
                // A quarter of the blocks are read from the surface itself, with positions drawn
                // from its own size so that the source and target blocks often overlap.
                const bool same = random.Chance(25);
                const int sx = random.IntCoordinate(same ? W : source.Width());
                const int sy = random.IntCoordinate(same ? H : source.Height());
                if (same) {
                    // Within one picture the source is read as it stood before the transfer.
                    const Picture before = surface.Image();
                    BitBlt(DeviceContext(surface), x, y, w, h, DeviceContext(surface), sx, sy, rop);
                    RefBlit(want, x, y, w, h, before, sx, sy, rop);
                } else {
                    BitBlt(DeviceContext(surface), x, y, w, h, &source, sx, sy, rop);
                    RefBlit(want, x, y, w, h, source, sx, sy, rop);
                }
                what = "blit " + std::to_string(rop) + (same ? " same" : "") + " (" +
                       std::to_string(x) + ", " + std::to_string(y) + ") " + std::to_string(w) +
                       " x " + std::to_string(h) + " from (" + std::to_string(sx) + ", " +
                       std::to_string(sy) + ")";
            } else {
                const double x = random.Coordinate(W), y = random.Coordinate(H);
                // Stretches mix enlarging and reducing, with source rectangles that reach up to 5
                // pixels outside the source, whose samples must turn black, and sometimes a source
                // 1e12 wide.
                const double w = random.Chance(90) ? random.Int(-1, 3 * W) : random.Coordinate(W);
                const double h = random.Chance(90) ? random.Int(-1, 3 * H) : random.Coordinate(H);
                const double sx = random.Int(-5, source.Width() + 5);
                const double sy = random.Int(-5, source.Height() + 5);
                const double sw = random.Chance(90) ? random.Int(0, 2 * source.Width()) : 1e12;
                const double sh = random.Chance(90) ? random.Int(0, 2 * source.Height()) : 1e12;
                surface.StretchPicture(source, x, y, w, h, sx, sy, sw, sh, SRCCOPY);
                RefStretch(want, source, x, y, w, h, sx, sy, sw, sh);
                what = "stretch to (" + std::to_string(x) + ", " + std::to_string(y) + ") " +
                       std::to_string(w) + " x " + std::to_string(h) + " from (" +
                       std::to_string(sx) + ", " + std::to_string(sy) + ") " + std::to_string(sw) +
                       " x " + std::to_string(sh);
            }
            what += " on " + std::to_string(W) + " x " + std::to_string(H);
            ExpectSame(surface.Image(), want, what);
            if (HasFatalFailure()) return;
        }
    }
}

// Pixels per vector register of a kernel set: the spans where its loops change course.
int VectorWidth(raster::Isa isa) {
    // Baseline 4, Avx2 8, Avx512 16 pixels.
    return isa == raster::Isa::Avx512 ? 16 : isa == raster::Isa::Avx2 ? 8 : 4;
}

// Each kernel at the edges of its vector width N: rows of N - 1, N and N + 1 pixels (and twice
// and four times that, past the unrolled steps), starting at every alignment within a vector;
// dots and circles whose rows are such spans;
// columns around the 8 rows of a scatter; and stretched rows whose blocks of N target pixels
// sample N - 1, N and N + 1 neighbouring source pixels, near the source row's end too.
TEST_P(SurfaceDifferentialByIsa, SpansAroundTheVectorWidthMatchPlainLoops) {
    // N is the parameter's vector width. For N = 8 the lengths gain 7, 8, 9, 15, 16, 17, 31, 32,
    // 33, 63, 64 and 65, and offsets 0 to N cover every start within a vector plus one whole
    // vector.
    const UsingIsa using_isa(GetParam());
    const int N = VectorWidth(GetParam());
    RandomShapes random(31337);
    std::vector<int> lengths = {1, 2, 3, 7, 8, 9, 15, 16, 17, 1023, 1024, 1025};
    for (int k : {1, 2, 4, 8}) {
        for (int d = -1; d <= 1; ++d) lengths.push_back(k * N + d);
    }
    const std::uint32_t rops[] = {SRCCOPY, SRCPAINT, SRCAND};
    for (const int length : lengths) {
        for (int offset = 0; offset <= N; ++offset) {
            const std::string where =
                std::to_string(length) + " pixels from x = " + std::to_string(offset);
            // Three spare columns past the span, and rows 0 and 2 beside the span's rows, so
            // writing past the block shows as a difference.
            Surface surface(offset + length + 3, 3);
            random.Scribble(surface.Image());
            Picture want = surface.Image();
            const Pixel colour = random.Colour();
            // Inclusive ends: columns offset to offset + length - 1 are exactly `length` pixels.
            surface.FillBox(offset, 1, offset + length - 1, 2, colour);
            RefFillBox(want, offset, 1, offset + length - 1, 2, PixelOf(colour));
            ExpectSame(surface.Image(), want, "box of " + where);
            if (HasFatalFailure()) return;

            // length + N + 2 columns, so a block of `length` from any sx up to N stays inside the
            // source and only the target's alignment and length vary.
            Picture source(length + N + 2, 2);
            random.Scribble(source);
            // Gives another start for each offset. For N = 8, offsets 0 to 8 give 0, 5, 1, 6, 2,
            // 7, 3, 8 and 4.
            const int sx = (offset * 5) % (N + 1);  // the source at another alignment
            // The three codes are applied one after another to both pictures, so each transfer
            // starts from the pixels the previous one left.
            for (const std::uint32_t rop : rops) {
                BitBlt(DeviceContext(surface), offset, 1, length, 2, &source, sx, 0, rop);
                RefBlit(want, offset, 1, length, 2, source, sx, 0, rop);
                ExpectSame(surface.Image(), want, "blit " + std::to_string(rop) + " of " + where);
                if (HasFatalFailure()) return;
            }
        }
    }
    // Dots and circles whose rows are spans around the vector width, at every alignment.
    for (int size = 1; size <= 2 * N + 2; ++size) {
        for (int offset = 0; offset <= N; ++offset) {
            Surface surface(offset + 2 * size + 4, 2 * size + 4);
            random.Scribble(surface.Image());
            Picture want = surface.Image();
            const double x = offset + size + 1, y = size + 1;
            surface.PenWidth = size;
            surface.DrawPoint(x, y, 0x00A0B0C0);
            RefDot(want, size, x, y, PixelOf(0x00A0B0C0));
            surface.InkColor = 0x00102030;
            surface.BrushColor = 0x00405060;
            surface.BrushSolid = true;
            surface.DrawCircle(x, y, size / 2);
            RefCircle(want, x, y, size / 2, PixelOf(0x00102030), PixelOf(0x00405060), true);
            ExpectSame(
                surface.Image(), want,
                "dot and circle of " + std::to_string(size) + " at x = " + std::to_string(x));
            if (HasFatalFailure()) return;
        }
    }
    // Heights up to three scatters of 8 rows plus one. The line ends at row `height`, just past
    // the picture, so it covers every row.
    for (int height = 1; height <= 3 * 8 + 1; ++height) {
        Surface surface(5, height);
        random.Scribble(surface.Image());
        Picture want = surface.Image();
        surface.DrawLine(2, 0, 2, height, 0x123456);
        RefLine(want, 2, 0, 2, height, PixelOf(0x123456));
        ExpectSame(surface.Image(), want, "column of " + std::to_string(height) + " pixels");
        if (HasFatalFailure()) return;
    }
    // Target widths of one to four vectors, and one that ends 3 pixels into a vector. Source
    // widths run from 1 to N + 2 past the target, so blocks of N target pixels sample fewer, as
    // many and more source pixels.
    for (const int target : {N, 2 * N, 3 * N, 4 * N + 3}) {
        for (int width = 1; width <= target + N + 2; ++width) {
            Picture source(width, 2);
            random.Scribble(source);
            Surface surface(target + 2, 3);
            random.Scribble(surface.Image());
            Picture want = surface.Image();
            surface.StretchPicture(source, 1, 0, target, 3, 0, 0, width, 2, SRCCOPY);
            RefStretch(want, source, 1, 0, target, 3, 0, 0, width, 2);
            ExpectSame(surface.Image(), want,
                       "stretch of " + std::to_string(width) + " onto " + std::to_string(target));
            if (HasFatalFailure()) return;
        }
    }
}

// A stretch keeps its index tables for the next one; each stretch below differs from the one
// before in one value only (or only in the source's pixels), and must draw its own pixels.
TEST(SurfaceDifferentialTest, StretchesInARowEachDrawTheirOwnPixels) {
    // Not parameterised: this test runs on the active kernel set, which is the best one.
    RandomShapes random(4242);
    Picture a(12, 9), b(12, 9), c(13, 9), d(12, 10);
    for (Picture* p : {&a, &b, &c, &d}) random.Scribble(*p);
    struct Step {
        const char* name;
        const Picture* source;
        double x, y, w, h, sx, sy, sw, sh;
    };
    // The source rectangle starts one pixel in, so that its last column (row) lies beside a
    // source 12 wide (9 high) and on one 13 wide (10 high). Clipped at the right edge, the
    // target keeps its column count while it widens, and clipped 4 columns at the left edge
    // it has as many columns as 10 pixels from the right edge.
    const Step steps[] = {
        {"first", &a, 1, 2, 30, 17, 1, 1, 12, 9},
        {"other pixels", &b, 1, 2, 30, 17, 1, 1, 12, 9},
        {"wider source", &c, 1, 2, 30, 17, 1, 1, 12, 9},
        {"narrower again", &a, 1, 2, 30, 17, 1, 1, 12, 9},
        {"taller source", &d, 1, 2, 30, 17, 1, 1, 12, 9},
        {"x", &a, 2, 2, 30, 17, 1, 1, 12, 9},
        {"y", &a, 2, -3, 30, 17, 1, 1, 12, 9},
        {"width", &a, 2, -3, 31, 17, 1, 1, 12, 9},
        {"height", &a, 2, -3, 31, 16, 1, 1, 12, 9},
        {"source x", &a, 2, -3, 31, 16, 0, 1, 12, 9},
        {"source y", &a, 2, -3, 31, 16, 0, -1, 12, 9},
        {"source width", &a, 2, -3, 31, 16, 0, -1, 11, 9},
        {"source height", &a, 2, -3, 31, 16, 0, -1, 11, 8},
        {"clipped on the right", &a, 11, -3, 30, 16, 0, -1, 11, 8},
        {"one column more", &a, 10, -3, 30, 16, 0, -1, 11, 8},
        {"wider, clipped to as many columns", &a, 10, -3, 35, 16, 0, -1, 11, 8},
        {"as wide as before", &a, 10, -3, 31, 16, 0, -1, 11, 8},
        {"clipped as much on the left", &a, -4, -3, 31, 16, 0, -1, 11, 8},
        {"back to the first", &a, 1, 2, 30, 17, 1, 1, 12, 9},
    };
    // One surface for all the steps, so whatever one stretch keeps is there for the next. The
    // surface is scribbled again before each step, so a step that draws nothing or leaves earlier
    // pixels fails.
    Surface surface(37, 23);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        random.Scribble(surface.Image());
        Picture want = surface.Image();
        surface.StretchPicture(*step.source, step.x, step.y, step.w, step.h, step.sx, step.sy,
                               step.sw, step.sh, SRCCOPY);
        RefStretch(want, *step.source, step.x, step.y, step.w, step.h, step.sx, step.sy, step.sw,
                   step.sh);
        ExpectSame(surface.Image(), want, step.name);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
