// Rendered texts: the faces chosen, the sizes, the cache, and the errors.
#include "text/text.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "base/error.hpp"

namespace {

int CountInk(const TextMask& mask) {
    int count = 0;
    for (std::uint8_t a : mask.Coverage) count += a > 0;
    return count;
}

TEST(RenderTextTest, EmptyTextIsAnEmptyMask) {
    const TextMask& mask = RenderText("", 10);
    EXPECT_EQ(mask.Width, 0);
    EXPECT_EQ(mask.Height, 0);
    EXPECT_TRUE(mask.Coverage.empty());
}

TEST(RenderTextTest, MaskHoldsAntialiasedGlyphs) {
    const TextMask& mask = RenderText("Your Result", 10);
    ASSERT_GT(mask.Width, 0);
    ASSERT_GT(mask.Height, 0);
    ASSERT_EQ(mask.Coverage.size(), static_cast<std::size_t>(mask.Width) * mask.Height);
    int full = 0, partial = 0;
    for (std::uint8_t a : mask.Coverage) {
        full += a == 255;
        partial += a > 0 && a < 255;
    }
    EXPECT_GT(full, 0);
    EXPECT_GT(partial, 0);
}

TEST(RenderTextTest, LiberationSansAtTenPointsKeepsTheLabelsLeftOfTheBars) {
    // The panel's labels start at x = 10 and its bars at x = 60.
    const TextMask& label = RenderText("Test(8):", 10);
    EXPECT_GE(label.Width, 38);
    EXPECT_LE(label.Width, 48);
    // 10 points at 96 DPI is 13.3 pixels; a line of Liberation Sans is 1.15 of that.
    EXPECT_GE(label.Height, 14);
    EXPECT_LE(label.Height, 17);
}

TEST(RenderTextTest, SizesAreWholePoints) {
    const TextMask& eight = RenderText("1234", 8);
    const TextMask& ten = RenderText("1234", 10);
    const TextMask& twenty = RenderText("1234", 20);
    EXPECT_LT(eight.Height, ten.Height);
    EXPECT_LT(ten.Height, twenty.Height);
    EXPECT_LT(eight.Width, ten.Width);
    EXPECT_LT(ten.Width, twenty.Width);
    EXPECT_EQ(&RenderText("1234", 10.2), &ten);  // rounds to the same size, from the cache
    EXPECT_EQ(&RenderText("1234", 9.5), &ten);   // a half to the even neighbour
}

TEST(RenderTextTest, CachedMasksStayInPlace) {
    const TextMask& first = RenderText("cache me", 10);
    for (int i = 0; i < 200; ++i) RenderText("filler " + std::to_string(i), 10);
    EXPECT_EQ(&RenderText("cache me", 10), &first);
    EXPECT_EQ(first.Coverage.size(), static_cast<std::size_t>(first.Width) * first.Height);
    EXPECT_NE(&RenderText("cache me", 10, FontStyle::Bold), &first);
}

TEST(RenderTextTest, ChangingTextsRenderAlikeFromASmallCache) {
    const TextMask& kept = RenderText(" 1500 ", 8);
    const TextMask& passing = RenderChangingText(" 1500 ", 8);
    EXPECT_NE(&passing, &kept);  // a cache of its own
    EXPECT_EQ(&RenderChangingText(" 1500 ", 8), &passing);
    EXPECT_EQ(passing.Width, kept.Width);
    EXPECT_EQ(passing.Coverage, kept.Coverage);
    // Far more texts than it keeps: each still comes out whole.
    for (int i = 0; i < 600; ++i) {
        std::string text(1, ' ');
        text += std::to_string(1000 + i);
        text += ' ';
        const TextMask& mask = RenderChangingText(text, 8);
        ASSERT_EQ(mask.Width, RenderText(text, 8).Width) << text;
        ASSERT_EQ(mask.Coverage, RenderText(text, 8).Coverage) << text;
    }
}

TEST(RenderTextTest, BoldIsHeavier) {
    const TextMask& regular = RenderText("MIR-DOVA", 20);
    const TextMask& bold = RenderText("MIR-DOVA", 20, FontStyle::Bold);
    EXPECT_GT(CountInk(bold), CountInk(regular));
}

TEST(RenderTextTest, JapaneseTextFindsAFaceThatHasIt) {
    const TextMask& message = RenderText("ハイスコアを計測しました", 10);
    ASSERT_GT(message.Width, 0);
    // Twelve full-width characters: roughly twelve ems, not twelve narrow boxes.
    EXPECT_GT(message.Width, 12 * 11);
    // Real glyphs differ from one another; a face without them draws the same box for each.
    const TextMask& ha = RenderText("ハ", 10);
    const TextMask& i = RenderText("イ", 10);
    ASSERT_EQ(ha.Width, i.Width);
    ASSERT_EQ(ha.Height, i.Height);
    EXPECT_NE(ha.Coverage, i.Coverage);
    EXPECT_GT(CountInk(ha), 0);
}

TEST(RenderTextTest, SizesOutOfRange) {
    EXPECT_EQ(RenderText("x", 0).Width, 0);
    EXPECT_EQ(RenderText("x", -12).Width, 0);
    EXPECT_EQ(RenderText("x", 0.4).Width, 0);
    EXPECT_THROW(RenderText("x", 1e9), RunError);
    EXPECT_THROW(RenderText("x", std::numeric_limits<double>::quiet_NaN()), RunError);
}

TEST(RenderTextTest, ZeroWidthTextIsAnEmptyMask) {
    const TextMask& mask = RenderText("\u200B", 10);  // a zero-width space
    EXPECT_EQ(mask.Width, 0);
    EXPECT_TRUE(mask.Coverage.empty());
}

TEST(RenderTextTest, MalformedUtf8StillRenders) {
    const TextMask& mask = RenderText("A\xFF\xC3(B", 10);
    EXPECT_GT(mask.Width, 0);
    EXPECT_GT(CountInk(mask), 0);
}

}  // namespace
