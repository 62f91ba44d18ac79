// The coverage of a rendered line of text, as the surface blends it: what the fonts give the
// drawing.
#pragma once

#include <cstdint>
#include <vector>

// Coverage of one rendered line of text: 0 (no ink) to 255 (full ink), row by row. The top-left
// of the mask is the top-left of the line (the point TextX, TextY names).
struct TextMask {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Coverage;  // width * height
};
