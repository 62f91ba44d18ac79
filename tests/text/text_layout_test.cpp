// The message box's line breaking: where lines break, what a cut text shows, and that the work
// is bounded by what fits, whatever the text's length.
#include "text/text_layout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/text.hpp"

namespace {

// 10 pixels a character, 'W' 20, the combining acute accent 0 (counted as 1).
int TestAdvance(char32_t point) {
    return point == U'W' ? 20 : point == U'\u0301' ? 0 : 10;
}

using Lines = std::vector<std::string>;

TEST(WrapText, BreaksAtBlanksAndLineBreaksAndCutsLongWords) {
    const struct {
        const char* Name;
        std::string Text;
        int Width;
        std::size_t MaxLines;
        Lines Expected;
        bool Cut;
    } cases[] = {
        {"empty", "", 50, 5, {""}, false},
        {"a line exactly full", "ab cd ef", 50, 5, {"ab cd", "ef"}, false},
        {"a word wider than the line", "abcdefghijkl", 50, 5, {"abcde", "fghij", "kl"}, false},
        {"its own line breaks", "a\n\nb", 50, 5, {"a", "", "b"}, false},
        {"blanks kept inside, dropped at a break", "  ab  cdefg", 50, 5, {"  ab", "cdefg"}, false},
        {"a character wider than the line", "WW", 15, 5, {"W", "W"}, false},
        {"zero-width characters count one pixel",
         "\u0301\u0301\u0301\u0301",
         3,
         5,
         {"\u0301\u0301\u0301", "\u0301"},
         false},
        {"malformed bytes are characters",
         "\xff\xff\xff\xff\xff\xff",
         50,
         5,
         {"\xff\xff\xff\xff\xff", "\xff"},
         false},
        {"more lines than fit: the last ends in …",
         "abcdefghijklmnop",
         50,
         2,
         {"abcde", "fghi…"},
         true},
        {"cut where the words go on", "ab cd ef gh", 50, 1, {"ab c…"}, true},
        {"one line", "ab", 50, 1, {"ab"}, false},
    };
    for (const auto& c : cases) {
        const WrappedText wrapped = WrapText(c.Text, c.Width, c.MaxLines, TestAdvance);
        EXPECT_EQ(wrapped.Lines, c.Expected) << c.Name;
        EXPECT_EQ(wrapped.Cut, c.Cut) << c.Name;
    }
}

// The work grows with what is shown, not with the text: a value of 1 MiB in one word or in
// 40,000 words is measured only as far as the lines that fit, and a long run of blanks in time
// linear in its length.
TEST(WrapText, MeasuresNoMoreThanFitsOrOnceEachCharacter) {
    const struct {
        const char* Name;
        std::string Text;
        long MostMeasured;
    } cases[] = {
        {"one word of 1 MiB", std::string(1 << 20, 'a'), 10 * 61 * 3},
        {"40,000 words",
         [] {
             std::string words;
             for (int i = 0; i < 40000; ++i) words += "word ";
             return words;
         }(),
         10 * 61 * 3},
        {"1 MiB of blanks, then a word", std::string(1 << 20, ' ') + "x", 10},
        {"1 MiB of line breaks", std::string(1 << 20, '\n'), 10},
    };
    for (const auto& c : cases) {
        long measured = 0;
        const WrappedText wrapped = WrapText(c.Text, 600, 10, [&](char32_t point) {
            ++measured;
            return TestAdvance(point);
        });
        EXPECT_LE(wrapped.Lines.size(), 10u) << c.Name;
        EXPECT_LE(measured, c.MostMeasured) << c.Name;
    }
}

// With the real faces the lines that are drawn fit the width they were made for, also where the
// text needs a face of its Japanese characters whose Latin ones are wider.
TEST(WrapText, LinesInTheRealFaceFitTheirWidth) {
    const std::string text =
        "The stored high score in the settings file \"/home/someone/.config/mirdova/"
        "settings.ini\" is \"ハイスコアを計測しましたハイスコアを計測しました\" "
        "WWWWWWWWWWWWWWWWWWWW";
    const int face = TextFaceFor(text);
    for (const int width : {40, 120, 300}) {
        const WrappedText wrapped = WrapText(
            text, width, 100, [face](char32_t point) { return GlyphAdvance(face, point, 10); });
        EXPECT_FALSE(wrapped.Cut);
        EXPECT_GT(wrapped.Lines.size(), 1u);
        for (const std::string& line : wrapped.Lines)
            EXPECT_LE(RenderTextInFace(face, line, 10).Width, width + 1) << width << ": " << line;
    }
}

}  // namespace
