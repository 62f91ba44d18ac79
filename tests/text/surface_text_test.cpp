// Text on the surface: glyph coverage blended in the ink, numbers, and clipping.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "raster/surface.hpp"
#include "support/surface_checks.hpp"
#include "text/text.hpp"

namespace {

// ---- Text -----------------------------------------------------------------------------------

TEST(PrintTextTest, BlendsGlyphCoverageAndChangesNothingElse) {
    // The surface is 120 by 40 pixels of 0x202020, so any change made by the text shows.
    Surface surface = MakeSurface(120, 40, 0x202020);
    surface.InkColor = colours::Yellow.Colorref();  // the pixel 0xFFFF00
    surface.TextSize = 10;
    surface.TextX = 10.4;
    surface.TextY = 4.5;  // rounds to 4
    surface.PrintText("Test(1):");
    // Printing text leaves the text position unchanged.
    EXPECT_EQ(surface.TextX, 10.4);
    EXPECT_EQ(surface.TextY, 4.5);

    // The mask holds one coverage byte from 0 to 255 per pixel. It is placed at (10, 4), matching
    // mx and my below.
    const TextMask& mask = RenderText("Test(1):", 10);
    ASSERT_GT(mask.Width, 0);
    int full = 0, partial = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 120; ++x) {
            const Pixel pixel = surface.Image().At(x, y);
            const int mx = x - 10, my = y - 4;
            const bool in_box = mx >= 0 && mx < mask.Width && my >= 0 && my < mask.Height;
            const unsigned a = in_box ? mask.Coverage[my * mask.Width + mx] : 0;
            // Coverage 0 leaves the background, and 255 gives exactly the ink. Anything between is
            // blended per channel and rounded.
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
    // The text must produce both full and partial pixels, so each branch above is really checked.
    EXPECT_GT(full, 0);
    EXPECT_GT(partial, 10);
}

TEST(PrintTextTest, WhiteOnBlackShowsTheCoverage) {
    // White over black at coverage a: (255 a + 127) / 255 = a in every channel.
    Surface surface = MakeSurface(60, 30, 0);
    surface.TextX = 2;
    surface.TextY = 2;
    surface.PrintText("Wo");
    // The mask is rendered at the surface's own TextSize, whatever MakeSurface sets it to.
    const TextMask& mask = RenderText("Wo", surface.TextSize);
    for (int y = 0; y < mask.Height; ++y)
        for (int x = 0; x < mask.Width; ++x) {
            const unsigned a = mask.Coverage[y * mask.Width + x];
            // The mask's origin lies at (2, 2) on the surface.
            ASSERT_EQ(surface.Image().At(x + 2, y + 2), a * 0x010101u) << x << ", " << y;
        }
}

TEST(PrintTextTest, NumbersGetABlankOrMinusAndATrailingBlank) {
    struct Case {
        std::int32_t Number;
        const char* Text;
    };
    // INT_MIN is included because it has no positive counterpart, and its digits must still come
    // out whole.
    const Case cases[] = {{0, " 0 "},
                          {7, " 7 "},
                          {-5, "-5 "},
                          {138000, " 138000 "},
                          {INT_MIN, "-2147483648 "},
                          {INT_MAX, " 2147483647 "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        Surface as_number = MakeSurface(150, 30, 0);
        Surface as_text = MakeSurface(150, 30, 0);
        as_number.TextX = as_text.TextX = 3;
        as_number.TextY = as_text.TextY = 2;
        // The number and its expected text are drawn on twin surfaces and must match pixel for
        // pixel.
        as_number.PrintText(c.Number);
        as_text.PrintText(c.Text);
        bool differs = false, drawn = false;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 150; ++x) {
                differs |= as_number.Image().At(x, y) != as_text.Image().At(x, y);
                drawn |= as_number.Image().At(x, y) != 0;
            }
        EXPECT_FALSE(differs);
        // At least one pixel is drawn, so an empty drawing cannot pass as a match.
        EXPECT_TRUE(drawn);
    }
    // The blanks are there: " 0 " is wider than "0", and its first column is empty.
    const TextMask& padded = RenderText(" 0 ", 10);
    const TextMask& bare = RenderText("0", 10);
    EXPECT_GT(padded.Width, bare.Width);
    for (int y = 0; y < padded.Height; ++y) EXPECT_EQ(padded.Coverage[y * padded.Width], 0);
}

TEST(PrintTextTest, ClippedAtEveryEdge) {
    const TextMask& mask = RenderText("Clip", 20);
    struct Case {
        double X, Y;
    };
    // The cases cover a position cut at the top-left, one cut at the bottom-right, one far off the
    // left, one far below, and the int extremes.
    const Case cases[] = {{-5, -3}, {30, 20}, {-1e12, 0}, {0, 1e12}, {INT_MIN, INT_MAX}};
    for (const Case& c : cases) {
        Surface surface = MakeSurface(40, 30, 0);
        surface.TextSize = 20;
        surface.TextX = c.X;
        surface.TextY = c.Y;
        surface.PrintText("Clip");
        // Values are clamped before the int cast, since casting 1e12 to int is undefined. The text
        // then lands wholly off the surface and every pixel must stay black.
        const int left = static_cast<int>(std::clamp(c.X, -2e9, 2e9));
        const int top = static_cast<int>(std::clamp(c.Y, -2e9, 2e9));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                // Offsets are taken in 64 bits, so no case overflows in the subtraction.
                const std::int64_t mx = std::int64_t{x} - left, my = std::int64_t{y} - top;
                const bool in_box = mx >= 0 && mx < mask.Width && my >= 0 && my < mask.Height;
                const unsigned a = in_box ? mask.Coverage[my * mask.Width + mx] : 0;
                ASSERT_EQ(surface.Image().At(x, y), a * 0x010101u) << x << ", " << y;
            }
    }
}

}  // namespace
