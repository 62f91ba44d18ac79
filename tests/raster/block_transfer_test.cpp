// Block transfers: the raster codes, clipping on every side, and blocks that overlap in one
// picture.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "raster/surface.hpp"
#include "support/surface_checks.hpp"

namespace {

// ---- Block transfers ------------------------------------------------------------------------

// Source 3 x 2: 0x101 0x202 0x303 / 0x404 0x505 0x606, onto a 5 x 4 target of 0x0FF.
// Copy shows 0xN0N, OR 0xNFF, AND 0x00N.
Picture BlitSource() {
    // The source's pixels are numbered 1 to 6 row by row (3 * y + x + 1), each times 0x101, so
    // pixel 5 at (1, 1) is 0x505.
    Picture source(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) source.At(x, y) = 0x101 * (3 * y + x + 1);
    return source;
}

TEST(BitBltTest, RasterCodesAndClippingOnEverySide) {
    // Each case names a raster code, the target block X, Y, W, H and the source corner Sx, Sy;
    // After gives the 5 x 4 target's rows, read through colours.
    struct Case {
        const char* Name;
        std::uint32_t Rop;
        int X, Y, W, H, Sx, Sy;
        std::vector<std::string> After;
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
    // Clipped cases trace like this: at X = Y = -1 the block covers target columns -1 to 1 and
    // rows -1 to 0, so only (0, 0) and (1, 0) are drawn, from source (1, 1) and (2, 1), giving 56.
    // With Sx = -1, source column -1 lies outside, so target column 0 keeps its colour. At X =
    // INT_MIN with W = INT_MAX the block ends at -1, wholly left of the target. At INT_MAX the
    // sums pass the int range. Nothing may be drawn in either case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case gets a fresh target of 0x0FF and its own copy of the source.
        Picture target(5, 4, 0x0FF);
        Picture from = source;
        // The call returns 1 in all these cases, also those that draw nothing, such as zero width
        // or negative height.
        EXPECT_EQ(BitBlt(DeviceContext(target), c.X, c.Y, c.W, c.H, DeviceContext(from), c.Sx, c.Sy,
                         c.Rop),
                  1);
        ExpectMap(target, c.After, colours);
    }
}

// A null context or a default Picture on either side returns 1 and leaves the target as it was.
TEST(BitBltTest, EmptyContextsDrawNothing) {
    Picture target(2, 2, 0x0FF);
    Picture source = BlitSource();
    Picture empty;
    EXPECT_EQ(BitBlt(nullptr, 0, 0, 2, 2, &source, 0, 0, SRCCOPY), 1);
    EXPECT_EQ(BitBlt(&target, 0, 0, 2, 2, nullptr, 0, 0, SRCCOPY), 1);
    EXPECT_EQ(BitBlt(&target, 0, 0, 2, 2, &empty, 0, 0, SRCCOPY), 1);
    EXPECT_EQ(BitBlt(&empty, 0, 0, 2, 2, &source, 0, 0, SRCCOPY), 1);
    ExpectBox(target, {}, 0, 0x0FF);
    ExpectBox(target, {}, 0, 0x0FF);
}

// Another raster code is the program's mistake: it stops the program where assertions are on,
// and elsewhere changes nothing and reports the failure.
TEST(BitBltTest, ARasterCodeItDoesNotTakeIsAProgrammersError) {
    Picture target(2, 2, 0x0FF);
    Picture source = BlitSource();
    for (const std::uint32_t rop : {0x00660046u /* SRCINVERT */, 0u}) {
#ifdef NDEBUG
        // With assertions off, a raster code it does not take returns 0; with them on, the call
        // dies with the message naming the three codes it takes.
        EXPECT_EQ(BitBlt(&target, 0, 0, 2, 2, &source, 0, 0, rop), 0);
#else
        EXPECT_DEATH(BitBlt(&target, 0, 0, 2, 2, &source, 0, 0, rop),
                     "SRCCOPY, SRCPAINT or SRCAND only");
#endif
    }
    // Either way no pixel of the target has changed.
    ExpectBox(target, {}, 0, 0x0FF);
}

TEST(BitBltTest, OverlappingBlocksOfOnePictureReadTheSourceFirst) {
    struct Case {
        const char* Name;
        std::uint32_t Rop;
        bool Across;
        int To, From;
        std::vector<Pixel> Before, After;
    };
    // Each case moves a block of 4 by one pixel within a row of 5 (Across) or a column of 5. For
    // or right, each target pixel ORs with the old pixel before it: 2|1 = 3, 4|2 = 6, 8|4 = 12,
    // 16|8 = 24. Reading after writing would give 4|3 = 7 at the third pixel. And left gives 3&6 =
    // 2 up to 24&48 = 16, with the last pixel untouched.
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
        SCOPED_TRACE(c.Name);
        // The picture is 5 x 1 for moves across and 1 x 5 for moves down or up.
        Picture picture(c.Across ? 5 : 1, c.Across ? 1 : 5);
        for (int i = 0; i < 5; ++i) (c.Across ? picture.At(i, 0) : picture.At(0, i)) = c.Before[i];
        if (c.Across)
            BitBlt(&picture, c.To, 0, 4, 1, &picture, c.From, 0, c.Rop);
        else
            BitBlt(&picture, 0, c.To, 1, 4, &picture, 0, c.From, c.Rop);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(c.Across ? picture.At(i, 0) : picture.At(0, i), c.After[i]) << i;
    }
}

}  // namespace
