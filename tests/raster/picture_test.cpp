// Colours as pixels, and pictures: their rows, their memory, copies and new sizes.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "base/error.hpp"
#include "raster/colours.hpp"
#include "raster/surface.hpp"
#include "support/surface_checks.hpp"

namespace {

// ---- Colours --------------------------------------------------------------------------------

TEST(PixelOfTest, ColourRefsAndSystemColours) {
    struct Case {
        std::uint32_t Colour;
        Pixel Expected;
    };
    const Case cases[] = {
        {0x000000, 0x000000},      {0x0000FF, 0xFF0000},        {0x00FF00, 0x00FF00},
        {0xFF0000, 0x0000FF},      {0x123456, 0x563412},        {0xFFFFFF, 0xFFFFFF},
        {0x7F123456, 0x563412},  // the top byte of an RGB colour is not a colour
        {COLOR_BTNFACE, 0xC0C0C0}, {COLOR_BTNSHADOW, 0x808080}, {COLOR_ACTIVECAPTION, 0x000080},
        {0x80000005, 0xFFFFFF},  // window
        {0x80000008, 0x000000},  // window text
        {0x8000001F, 0x000000},  // no such system colour
        {0x800000FF, 0x000000},
    };
    for (const Case& c : cases) EXPECT_EQ(PixelOf(c.Colour), c.Expected) << std::hex << c.Colour;
}

// ---- Pictures -------------------------------------------------------------------------------

TEST(PictureTest, RowsArePaddedToAnOddNumberOfCacheLinesAndAligned) {
    struct Case {
        int Width;
        std::ptrdiff_t Stride;
    };
    // Rows of whole 16-pixel lines, one more where their number would be even.
    const Case cases[] = {{1, 16},      {16, 16},     {17, 48},     {1000, 1008}, {1023, 1040},
                          {1024, 1040}, {1280, 1296}, {1281, 1296}, {1920, 1936}, {2048, 2064}};
    for (const Case& c : cases) {
        Picture picture(c.Width, 3);
        EXPECT_EQ(picture.Stride(), c.Stride) << c.Width;
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(picture.Row(y)) % 64, 0u) << c.Width;
    }
    // Every width: a column walk steps an odd number of cache lines, at most two lines more
    // than the row needs.
    for (int width = 1; width <= 4200; ++width) {
        const Picture picture(width, 1);
        const std::ptrdiff_t stride = picture.Stride();
        ASSERT_TRUE(stride >= width && stride < width + 32 && stride % 16 == 0 &&
                    stride / 16 % 2 == 1)
            << width << " pixels: stride " << stride;
    }
}

TEST(PictureTest, LargePicturesAreFilledAlignedAndCopied) {
    // Beyond 1 MiB a picture's memory comes in whole 2 MiB blocks; every row still belongs to
    // it alone. 1024 wide: rows of 1040 pixels (65 lines).
    Picture picture(1024, 300, 0xABCDEF);
    EXPECT_EQ(picture.Stride(), 1040);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(picture.Row(0)) % (2 << 20), 0u);
    picture.At(1023, 299) = 0x123456;
    const Picture copy = picture;
    picture.Resize(1030, 301);
    for (int y = 0; y < 301; ++y)
        for (int x = 0; x < 1030; ++x) {
            const Pixel want = x >= 1024 || y >= 300     ? 0
                               : (x == 1023 && y == 299) ? 0x123456
                                                         : 0xABCDEF;
            ASSERT_EQ(picture.At(x, y), want) << x << ", " << y;
            if (x < 1024 && y < 300) {
                ASSERT_EQ(copy.At(x, y), want) << x << ", " << y;
            }
        }
}

TEST(PictureTest, ResizeKeepsTheOverlapAndBlackensTheRest) {
    Picture picture(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) picture.At(x, y) = 0x10 * y + x + 1;
    picture.Resize(5, 3);
    ExpectMap(
        picture, {"abc..", "def..", "....."},
        {{'a', 0x01}, {'b', 0x02}, {'c', 0x03}, {'d', 0x11}, {'e', 0x12}, {'f', 0x13}, {'.', 0}});
    picture.Resize(2, 1);
    ExpectMap(picture, {"ab"}, {{'a', 0x01}, {'b', 0x02}});
    picture.Resize(0, 4);
    EXPECT_TRUE(picture.Empty());
}

TEST(PictureTest, CopyKeepsContentAndMoveEmptiesTheSource) {
    Picture picture(2, 2, 0x123456);
    picture.At(1, 1) = 0xABCDEF;
    Picture copy(picture);
    picture.At(0, 0) = 0;
    ExpectMap(copy, {"aa", "ab"}, {{'a', 0x123456}, {'b', 0xABCDEF}});
    Picture assigned;
    assigned = copy;
    ExpectMap(assigned, {"aa", "ab"}, {{'a', 0x123456}, {'b', 0xABCDEF}});

    Picture moved(std::move(copy));
    EXPECT_TRUE(copy.Empty());
    EXPECT_EQ(copy.Width(), 0);
    ExpectMap(moved, {"aa", "ab"}, {{'a', 0x123456}, {'b', 0xABCDEF}});
    assigned = std::move(moved);
    EXPECT_TRUE(moved.Empty());
    EXPECT_EQ(assigned.At(1, 1), 0xABCDEFu);
}

TEST(PictureTest, NegativeSizeIsAnError) {
    EXPECT_THROW(Picture(-1, 5), RunError);
    EXPECT_THROW(Picture(5, -1), RunError);
}

}  // namespace
