// The message box's layout: where the box and its parts lie in windows of several sizes, with a
// fixed-pitch face whose every place can be worked out by hand, and with the real faces.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "system/services.hpp"
#include "window/message_box_layout.hpp"

namespace {

// 10 pixels a character, lines 12 pixels high, the title 50 pixels wide.
BoxTextMetrics FixedPitch() {
    BoxTextMetrics metrics;
    metrics.LineHeight = 12;
    metrics.TitleWidth = 50;
    metrics.Advance = [](char32_t) { return 10; };
    metrics.LineWidth = [](std::string_view line) {
        int characters = 0;
        for (const char c : line) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return 10 * characters;
    };
    return metrics;
}

std::string Text(const Rect& r) {
    char text[64];
    std::snprintf(text, sizeof text, "{%d, %d, %d, %d}", r.Left, r.Top, r.Right, r.Bottom);
    return text;
}

// Worked out from the box's measures: a 3-pixel frame inset, padding 12 around the icon (32 x 32),
// the text and the OK button (75 x 23), a caption bar 8 pixels higher than a line, at least 180
// pixels wide; lines at most as wide as the window less 2 x 16 margin, 2 x 12 padding and the
// icon's 44, and no wider than 600; no more lines than (height - 32 - 85) / 12.
TEST(LayOutBox, PlacesTheBoxAndItsPartsAsWorkedOutByHand) {
    const struct {
        const char* Name;
        std::string Text;
        bool Icon;
        int Width, Height;  // the window's
        std::vector<std::string> Lines;
        Rect Box, Caption, IconPlace, TextPlace, Button;
    } cases[] = {
        {"one line beside the icon, the box at its narrowest",
         "Hello world",
         true,
         640,
         480,
         {"Hello world"},
         Rect::Sized(230, 183, 180, 114),
         Rect::Sized(233, 186, 174, 20),
         Rect::Sized(242, 218, 32, 32),
         Rect::Sized(286, 228, 110, 12),
         Rect::Sized(282, 262, 75, 23)},
        {"two lines centred against the taller icon",
         "ab\ncd",
         true,
         400,
         300,
         {"ab", "cd"},
         Rect::Sized(110, 93, 180, 114),
         Rect::Sized(113, 96, 174, 20),
         Rect::Sized(122, 128, 32, 32),
         Rect::Sized(166, 132, 20, 24),
         Rect::Sized(162, 172, 75, 23)},
        {"lines no wider than 600 pixels in a wide window",
         std::string(100, 'x'),
         false,
         1920,
         1080,
         {std::string(60, 'x'), std::string(40, 'x')},
         Rect::Sized(648, 487, 624, 106),
         Rect::Sized(651, 490, 618, 20),
         Rect{},
         Rect::Sized(660, 522, 600, 24),
         Rect::Sized(922, 558, 75, 23)},
        {"cut to the two lines that fit, the last ending in …",
         "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn",
         false,
         300,
         150,
         {"aaaa bbbb cccc dddd eeee", "ffff gggg hhhh iiii jjj…"},
         Rect::Sized(18, 22, 264, 106),
         Rect::Sized(21, 25, 258, 20),
         Rect{},
         Rect::Sized(30, 57, 240, 24),
         Rect::Sized(112, 93, 75, 23)},
        {"a window smaller than the box: one line, the box centred over its edges",
         "ok",
         false,
         100,
         60,
         {"ok"},
         Rect::Sized(-40, -17, 180, 94),
         Rect::Sized(-37, -14, 174, 20),
         Rect{},
         Rect::Sized(-28, 18, 20, 12),
         Rect::Sized(12, 42, 75, 23)},
    };
    for (const auto& c : cases) {
        const BoxLayout layout = LayOutBox(c.Text, c.Icon, c.Width, c.Height, FixedPitch());
        EXPECT_EQ(layout.Lines, c.Lines) << c.Name;
        EXPECT_EQ(Text(layout.Box), Text(c.Box)) << c.Name;
        EXPECT_EQ(Text(layout.Caption), Text(c.Caption)) << c.Name;
        EXPECT_EQ(Text(layout.Icon), Text(c.IconPlace)) << c.Name;
        EXPECT_EQ(Text(layout.Text), Text(c.TextPlace)) << c.Name;
        EXPECT_EQ(Text(layout.Button), Text(c.Button)) << c.Name;
        EXPECT_EQ(layout.LineHeight, 12) << c.Name;
    }
}

bool Inside(const Rect& part, const Rect& whole) {
    return part.Intersect(whole) == part;
}

// With the real faces: in windows from 320 x 240 up, the box lies inside the window with its
// margin of 16 pixels (less one: a line as drawn may be a pixel wider than its characters'
// advances, by which it was broken), every part inside the box, the lines above the button and
// clear of the icon, whatever the text's length or script.
TEST(LayOutBox, PartsStayInsideTheWindowInTheRealFaces) {
    const std::string texts[] = {
        "MIR-DOVA\nVersion 0.0.1",
        "ハイスコアを計測しました\n1234567",
        std::string(1 << 20, 'W'),
        [] {
            std::string words;
            for (int i = 0; i < 2000; ++i) words += "word ";
            return words;
        }(),
    };
    for (const auto& [width, height] : {std::pair{320, 240}, {640, 480}, {1920, 1080}}) {
        for (const std::string& text : texts) {
            for (const bool icon : {false, true}) {
                const BoxLayout layout = LayOutBox(text, icon, width, height, BoxTextIn(text));
                const std::string where = std::to_string(width) + " x " + std::to_string(height) +
                                          (icon ? " with icon: " : ": ") + text.substr(0, 20);
                EXPECT_TRUE(Inside(layout.Box, Rect{15, 15, width - 15, height - 15})) << where;
                for (const Rect& part : {layout.Caption, layout.Text, layout.Button})
                    EXPECT_TRUE(Inside(part, layout.Box)) << where << " " << Text(part);
                EXPECT_LE(layout.Text.Bottom, layout.Button.Top) << where;
                EXPECT_EQ(layout.Text.Height(),
                          static_cast<int>(layout.Lines.size()) * layout.LineHeight)
                    << where;
                if (icon) {
                    EXPECT_TRUE(Inside(layout.Icon, layout.Box)) << where;
                    EXPECT_LE(layout.Icon.Right, layout.Text.Left) << where;
                    EXPECT_LE(layout.Icon.Bottom, layout.Button.Top) << where;
                }
            }
        }
    }
}

}  // namespace
