// The frame that the benchmarks stretch and copy in place of the animation's: 160 x 120, like
// the animation's frames, with colours that change along both axes so that no row or column
// repeats another.
#pragma once

#include "raster/colours.hpp"
#include "raster/surface.hpp"

constexpr int SampleFrameWidth = 160;
constexpr int SampleFrameHeight = 120;

// The colour of the frame's pixel (x, y); a buffer of any size may be filled with it too.
constexpr Pixel SampleFramePixel(int x, int y) {
    return static_cast<Pixel>((x * 1601 + y * 0x0100A0) & 0xFFFFFF);
}

inline Picture SampleFrame() {
    Picture frame(SampleFrameWidth, SampleFrameHeight);
    for (int y = 0; y < SampleFrameHeight; ++y)
        for (int x = 0; x < SampleFrameWidth; ++x) frame.At(x, y) = SampleFramePixel(x, y);
    return frame;
}
