// What the files of the drawing operations share and their callers never need: the one rule by
// which a real coordinate becomes a pixel, rectangles wide enough for a clipped block's far
// edges.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "raster/rect.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Pixel rectangles in 64 bits: a block's far edge, x + w, may pass the 32-bit range.
using WideRect = BasicRect<std::int64_t>;

constexpr double CoordinateLimit = 1073741824.0;  // 2^30

// A real coordinate as a pixel: clamped to +-2^30, then to the nearest whole number with a
// half going to the even neighbour (the default rounding mode). NaN has no pixel: false.
// Inline: every drawing call rounds its coordinates with it.
inline bool ToPixel(double value, int& pixel) {
    if (std::isnan(value)) return false;
    value = std::clamp(value, -CoordinateLimit, CoordinateLimit);
#if defined(__SSE2__)
    // The conversion instruction rounds in the current mode as nearbyint does, without the
    // library call that nearbyint costs on the x86-64 baseline (a dot is drawn in about 10 ns).
    pixel = _mm_cvtsd_si32(_mm_set_sd(value));
#else
    pixel = static_cast<int>(std::nearbyint(value));
#endif
    return true;
}
