// The lines of a message box's text: its own line breaks, and words moved down where a line would
// grow wider than the box, in time linear in the text's length and no more lines than fit.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct WrappedText {
    std::vector<std::string> Lines;  // at least one
    bool Cut = false;                // the text went on: the last line ends in "…"
};

// The advance of one character in pixels; a character narrower than 1 pixel counts as 1, so a
// line never holds more characters than the width has pixels.
using CharacterAdvance = std::function<int(char32_t)>;

// Lines of at most `width` pixels (a character wider than that stands alone on its line), at
// most max_lines of them. Lines break at '\n' and at blanks, which are dropped where a line
// breaks; a word wider than a line is cut at character ends. Where the text does not fit, the
// last line ends in "…". The lines hold the text's own bytes, a malformed byte counting as one
// character.
WrappedText WrapText(std::string_view utf8, int width, std::size_t max_lines,
                     const CharacterAdvance& advance);

constexpr char32_t Ellipsis = U'\u2026';
