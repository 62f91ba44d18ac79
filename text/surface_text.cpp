// The surface's PrintText: the text rendered in the system's fonts, then blended by the
// rasteriser, which itself knows no fonts.
#include <charconv>
#include <cstdint>
#include <string>

#include "raster/surface.hpp"
#include "text/text.hpp"

void Surface::PrintText(std::string_view text) {
    BlendText(RenderText(text, TextSize));
}

void Surface::PrintText(std::int32_t number) {
    // A blank where a plus sign would stand (to_chars writes the minus sign), the digits, a blank.
    char text[16];
    char* begin = text + 1;
    char* end = std::to_chars(begin, text + sizeof text - 1, number).ptr;
    if (number >= 0) *--begin = ' ';
    *end++ = ' ';
    BlendText(RenderChangingText(std::string_view(begin, static_cast<std::size_t>(end - begin)),
                                 TextSize));
}
