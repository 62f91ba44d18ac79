// What every kernel set's file shares: the macros that compile a set's functions for its own
// unit, and the plain loops, always inlined, so that a set compiled for a wider unit vectorises
// them for that unit. Only the files of the kernel sets include this header.
#pragma once

#include <concepts>
#include <cstddef>

#include "raster/raster.hpp"

// The functions between MIRDOVA_TARGET_BEGIN("avx2") and MIRDOVA_TARGET_END are compiled for
// that unit (GCC's pragma; clang's attribute, as clang ignores GCC's).
#define MIRDOVA_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define MIRDOVA_TARGET_BEGIN(isa) \
    MIRDOVA_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define MIRDOVA_TARGET_END MIRDOVA_PRAGMA(clang attribute pop)
#else
#define MIRDOVA_TARGET_BEGIN(isa) MIRDOVA_PRAGMA(GCC push_options) MIRDOVA_PRAGMA(GCC target(isa))
#define MIRDOVA_TARGET_END MIRDOVA_PRAGMA(GCC pop_options)
#endif

#define MIRDOVA_INLINE __attribute__((always_inline)) inline

namespace raster {

MIRDOVA_INLINE void FillRowsLoop(Pixel* dst, std::ptrdiff_t stride, int w, int h, Pixel value) {
    for (int y = 0; y < h; ++y) {
        Pixel* row = dst + y * stride;
        for (int x = 0; x < w; ++x) row[x] = value;
    }
}

MIRDOVA_INLINE void GatherLoop(Pixel* __restrict dst, const Pixel* __restrict src,
                               const int* __restrict columns, int n) {
    for (int i = 0; i < n; ++i) dst[i] = src[columns[i]];
}

template <typename Op>
MIRDOVA_INLINE void BitwiseRowsLoop(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src,
                                    std::ptrdiff_t src_stride, int w, int h, Op op) {
    for (int y = 0; y < h; ++y) {
        Pixel* __restrict d = dst + y * dst_stride;
        const Pixel* __restrict s = src + y * src_stride;
        for (int x = 0; x < w; ++x) d[x] = op(d[x], s[x]);
    }
}

struct OrPixels {
    Pixel operator()(Pixel d, Pixel s) const { return d | s; }
};
struct AndPixels {
    Pixel operator()(Pixel d, Pixel s) const { return d & s; }
};

// Rows narrower than a vector through the plain loops, for the units that have no masked
// stores (or none that pays).
struct NarrowRowsByLoops {
    template <typename VectorType>
    MIRDOVA_INLINE static void FillNarrowRows(Pixel* dst, std::ptrdiff_t stride, int w, int h,
                                              Pixel value, const VectorType&) {
        FillRowsLoop(dst, stride, w, h, value);
    }
    template <typename PixelOp, typename VectorOp>
    MIRDOVA_INLINE static void CombineNarrowRows(Pixel* dst, std::ptrdiff_t dst_stride,
                                                 const Pixel* src, std::ptrdiff_t src_stride, int w,
                                                 int h, PixelOp pixel_op, VectorOp) {
        BitwiseRowsLoop(dst, dst_stride, src, src_stride, w, h, pixel_op);
    }
};

// Whether a set's `Vector` offers a string store for wide rows: StringFillRows, and
// StringFillPixels, the width from which it pays (raster/kernels_x86.hpp has x86's).
template <typename Vector>
concept HasStringFill = requires(Pixel* dst, std::ptrdiff_t stride, int n, Pixel value) {
    Vector::StringFillRows(dst, stride, n, n, value);
    { Vector::StringFillPixels } -> std::convertible_to<int>;
};

// The width from which a set's string store pays, and the store; where the set's `Vector` has
// none, the kernels test HasStringFill first and never call it. (Templates, so that a set
// without one compiles.)
template <typename Vector>
consteval int StringFillFrom() {
    if constexpr (HasStringFill<Vector>) return Vector::StringFillPixels;
    return 0;
}

template <typename Vector>
MIRDOVA_INLINE void StringFillRows(Pixel* dst, std::ptrdiff_t stride, int w, int h, Pixel value) {
    if constexpr (HasStringFill<Vector>) Vector::StringFillRows(dst, stride, w, h, value);
}

// Whether a set's `Vector` permutes the lanes of two vectors as one (Permute2: lane i of the
// result is lane index[i] of a, or index[i] - Width of b).
template <typename Vector>
concept HasPermute2 = requires(typename Vector::Type v) {
    Vector::Permute2(v, v, v);
};

}  // namespace raster
