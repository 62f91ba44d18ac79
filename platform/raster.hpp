// The row kernels under the drawing operations: fills, bitwise block transfers and the gather
// of a scaled row. Callers clip first; the kernels check nothing and write exactly the pixels
// they are given. The rectangle kernels loop over the rows themselves, so a call of a drawing
// operation dispatches to the CPU's best variant once, not once per row.
#pragma once

#include <cstddef>

#include "platform/surface.hpp"

namespace raster {

// w x h pixels from dst, rows stride pixels apart, set to value.
void FillRect(Pixel* dst, std::ptrdiff_t stride, int w, int h, Pixel value);

// w x h pixels from src onto dst, rows of each their stride apart. The two rectangles must not
// overlap (the same-picture case is handled by the caller).
void CopyRect(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
              int w, int h);
void OrRect(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
            int w, int h);
void AndRect(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
             int w, int h);

// dst[i] = src[columns[i]] for i < n.
void GatherRow(Pixel* dst, const Pixel* src, const int* columns, int n);

// A short span, inline: dots and circles draw a few spans per row, too short to pay for a call.
inline void FillSpan(Pixel* dst, int n, Pixel value) {
    for (int i = 0; i < n; ++i) dst[i] = value;
}

// n pixels down a column.
inline void FillColumn(Pixel* dst, std::ptrdiff_t stride, int n, Pixel value) {
    for (int i = 0; i < n; ++i) dst[i * stride] = value;
}

}  // namespace raster
