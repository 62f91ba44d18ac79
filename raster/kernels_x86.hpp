// What the x86-64 kernel sets share: the units' intrinsics and the string store for wide rows.
// MIRDOVA_X86_VERSIONS says whether this compiler builds them (GCC or clang for x86-64); only
// the files of the x86 sets include this header.
#pragma once

#include <cstddef>

#include "raster/kernel_loops.hpp"

#if defined(__x86_64__) && defined(__GNUC__)
#define MIRDOVA_X86_VERSIONS 1
#include <immintrin.h>

namespace raster {

// The string store, for a set's `Vector` to inherit (see HasStringFill). Rows of
// StringFillPixels or more go to the processor's string store, which writes whole cache lines
// without reading them first: a horizontal line across a window measured up to half as fast
// again as with vector stores of any width, while on shorter rows its start-up cost tells.
struct StringStores {
    static constexpr int StringFillPixels = 1024;

    MIRDOVA_INLINE static void StringFillRows(Pixel* dst, std::ptrdiff_t stride, int w, int h,
                                              Pixel value) {
        for (int y = 0; y < h; ++y) {
            Pixel* row = dst + y * stride;
            auto count = static_cast<std::size_t>(w);
            asm volatile("rep stosl" : "+D"(row), "+c"(count) : "a"(value) : "memory");
        }
    }
};

}  // namespace raster

#else
#define MIRDOVA_X86_VERSIONS 0
#endif
