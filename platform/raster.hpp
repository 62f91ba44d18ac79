// The row kernels under the drawing operations: fills, bitwise block transfers and the gather
// of a scaled row. Callers clip first; the kernels write exactly the pixels they are given and
// check what each one below requires only where assertions are on (never in a release build).
// The rectangle kernels loop over the rows themselves, so a box, a straight line or a block
// transfer between two pictures goes to the CPU's best variant once a call. A block moved down
// within one picture goes once a row (its rows are written last to first), and a stretch once
// for each source row that it samples (a gather, then a copy of that row into the rows below).
#pragma once

#include <cassert>
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/surface.hpp"

namespace raster {

// The instruction sets that the kernels have versions for. The best that the CPU and the
// system support is used from the start; the tests switch to each one below it in turn.
enum class Isa { Baseline, Avx2, Avx512 };
Isa BestIsa();
Isa ActiveIsa();
void UseIsa(Isa isa);  // one above BestIsa() counts as BestIsa()
// "baseline", "avx2", "avx512"; and back, in any case (nothing for another word).
const char* IsaName(Isa isa);
std::optional<Isa> IsaNamed(std::string_view name);

// The entries of a set's table of kernels: FillRect, FillColumn, CopyRect, OrRect, AndRect and
// GatherRow below.
enum class Kernel { FillRows, FillDown, CopyRows, OrRows, AndRows, Gather };
// For the tests of the self-test only: from now on the kernel of the set gets the last pixel of
// each call wrong (its lowest bit flipped), as a fault at the end of a vector loop would, until
// RepairKernels(). Breaking another kernel repairs the one broken before.
void BreakKernelForTest(Isa isa, Kernel kernel);
void RepairKernels();

// w x h pixels from dst, rows stride pixels apart, set to value. w and h are not negative, and
// the rows do not overlap (stride >= w where h > 1).
void FillRect(Pixel* dst, std::ptrdiff_t stride, int w, int h, Pixel value);

// n pixels down a column, stride pixels apart; n is not negative.
void FillColumn(Pixel* dst, std::ptrdiff_t stride, int n, Pixel value);

// w x h pixels from src onto dst, rows of each their stride apart, as FillRect's; a source
// stride of 0 copies one row into every row. The source and the target must not share pixels
// within a row, and rows go from the first to the last (the same-picture cases are handled by
// the caller).
void CopyRect(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
              int w, int h);
void OrRect(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
            int w, int h);
void AndRect(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
             int w, int h);

// dst[i] = src[columns[i]] for 0 <= i < n, from a source row of src_width pixels. The columns
// never decrease, and every one is a pixel of the source row.
void GatherRow(Pixel* dst, const Pixel* src, int src_width, const int* columns, int n);

// A short span, inline: dots and circles draw a few spans per row, too short to pay for a call.
inline void FillSpan(Pixel* dst, int n, Pixel value) {
    assert(n >= 0);
    for (int i = 0; i < n; ++i) dst[i] = value;
}

}  // namespace raster
