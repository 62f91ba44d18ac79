// The baseline kernel set: SSE2, which every x86-64 has, and plain loops on any other
// processor. It is what every machine runs, and the set a wider one borrows from where it has
// nothing better.
#include <cstdint>
#include <cstring>

#include "raster/kernel_loops.hpp"
#include "raster/kernel_set.hpp"
#include "raster/kernels_x86.hpp"

namespace raster {
namespace baseline {
namespace {

#if MIRDOVA_X86_VERSIONS
struct Vector : NarrowRowsByLoops, StringStores {
    using Type = __m128i;
    static constexpr int Width = 4;  // pixels
    // Aligned vectors a step between a row's ends: a cache line.
    static constexpr int FillVectorsPerStep = 4;
    static constexpr int CombineVectorsPerStep = 4;

    MIRDOVA_INLINE static Type Set1(Pixel value) { return _mm_set1_epi32(static_cast<int>(value)); }
    MIRDOVA_INLINE static Type Load(const Pixel* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    MIRDOVA_INLINE static Type LoadAligned(const Pixel* p) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    }
    MIRDOVA_INLINE static void Store(Pixel* p, Type v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    }
    MIRDOVA_INLINE static void StoreAligned(Pixel* p, Type v) {
        _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
    }
    MIRDOVA_INLINE static Type Or(Type a, Type b) { return _mm_or_si128(a, b); }
    MIRDOVA_INLINE static Type And(Type a, Type b) { return _mm_and_si128(a, b); }
    // A span shorter than a vector (0 <= n < Width): two halves of one, overlapping.
    MIRDOVA_INLINE static void FillShort(Pixel* p, int n, Type v, Pixel value) {
        if (n >= 2) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p + n - 2), v);
        } else if (n == 1) {
            *p = value;
        }
    }
};
constexpr int VectorPixels = Vector::Width;

#include "raster/kernels_rows.inc"
#else
constexpr int VectorPixels = 1;

void FillRows(Pixel* dst, std::ptrdiff_t stride, int w, int h, Pixel value, RowStore) {
    FillRowsLoop(dst, stride, w, h, value);
}

void FillSpan(Pixel* dst, int n, Pixel value) {
    for (int i = 0; i < n; ++i) dst[i] = value;
}

void FillSpans(const Span* spans, int n, Pixel value) {
    for (int i = 0; i < n; ++i) FillSpan(spans[i].At, spans[i].Count, value);
}

void FillDisc(Pixel* centre, std::ptrdiff_t stride, const int* halves, int rows, int e,
              Pixel value) {
    for (int r = 0; r < rows; ++r)
        FillSpan(centre + r * stride - halves[r] - e, 2 * halves[r] + 1 + e, value);
}

void FillSpansAt(Pixel* anchor, const SpanAt* spans, int n, Pixel value) {
    FillSpansAtByLoops(anchor, spans, n, value);
}

void FillRuns(Pixel* dst, const Pixel* src, const Run* runs, int n) {
    for (int i = 0; i < n; ++i) {
        FillSpan(dst, runs[i].Count, src[runs[i].Column]);
        dst += runs[i].Count;
    }
}

void OrRows(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
            int w, int h) {
    BitwiseRowsLoop(dst, dst_stride, src, src_stride, w, h, OrPixels{});
}

void AndRows(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
             int w, int h) {
    BitwiseRowsLoop(dst, dst_stride, src, src_stride, w, h, AndPixels{});
}
#endif

// Lanes cannot be permuted by a variable index in SSE2: the plain loop.
void Gather(Pixel* dst, const Pixel* src, int, const int* columns, int n) {
    GatherLoop(dst, src, columns, n);
}

bool Available() {
    return true;
}

}  // namespace

void FillDown(Pixel* dst, std::ptrdiff_t stride, int n, Pixel value) {
    for (int i = 0; i < n; ++i) dst[i * stride] = value;
}

void CopyRows(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
              int w, int h) {
    const std::size_t bytes = static_cast<std::size_t>(w) * sizeof(Pixel);
    for (int y = 0; y < h; ++y) std::memcpy(dst + y * dst_stride, src + y * src_stride, bytes);
}

}  // namespace baseline

constinit const KernelSet BaselineSet = {
    "baseline",
    baseline::VectorPixels,
    4,  // runs pay early: the gather goes pixel by pixel
    0,  // no permutation
    baseline::Available,
    {baseline::FillRows, baseline::FillDown, baseline::CopyRows, baseline::OrRows,
     baseline::AndRows, baseline::Gather, baseline::FillSpan, baseline::FillSpans,
     baseline::FillRuns, baseline::FillDisc, baseline::FillSpansAt}};

}  // namespace raster
