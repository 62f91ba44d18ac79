// The AVX-512 kernel set: sixteen pixels, a cache line, a vector, with masked loads and stores
// for the ends of a row. Its functions are compiled for AVX-512 alone, so the binary still runs
// where the unit is missing; the set is chosen only where it is there.
#include <cstdint>

#include "raster/kernel_loops.hpp"
#include "raster/kernel_set.hpp"
#include "raster/kernels_x86.hpp"

namespace raster {

#if MIRDOVA_X86_VERSIONS
namespace {

MIRDOVA_TARGET_BEGIN("avx512f")
namespace avx512 {

struct Vector : StringStores {
    using Type = __m512i;
    static constexpr int Width = 16;  // pixels: a cache line, one vector a step
    static constexpr int FillVectorsPerStep = 1;
    static constexpr int CombineVectorsPerStep = 1;

    // The first n lanes (0 <= n <= Width).
    MIRDOVA_INLINE static __mmask16 FirstLanes(int n) {
        return static_cast<__mmask16>((1u << n) - 1);
    }

    MIRDOVA_INLINE static Type Set1(Pixel value) {
        return _mm512_set1_epi32(static_cast<int>(value));
    }
    MIRDOVA_INLINE static Type Set1(int value) { return _mm512_set1_epi32(value); }
    MIRDOVA_INLINE static Type Load(const Pixel* p) { return _mm512_loadu_si512(p); }
    MIRDOVA_INLINE static Type Load(const int* p) { return _mm512_loadu_si512(p); }
    MIRDOVA_INLINE static Type LoadAligned(const Pixel* p) { return _mm512_load_si512(p); }
    // The first n pixels from p (0 < n <= Width); nothing beyond them is read.
    MIRDOVA_INLINE static Type LoadFirst(const Pixel* p, int n) {
        return _mm512_maskz_loadu_epi32(FirstLanes(n), p);
    }
    MIRDOVA_INLINE static void Store(Pixel* p, Type v) { _mm512_storeu_si512(p, v); }
    MIRDOVA_INLINE static void StoreAligned(Pixel* p, Type v) { _mm512_store_si512(p, v); }
    MIRDOVA_INLINE static Type Or(Type a, Type b) { return _mm512_or_si512(a, b); }
    MIRDOVA_INLINE static Type And(Type a, Type b) { return _mm512_and_si512(a, b); }
    MIRDOVA_INLINE static Type Sub(Type a, Type b) { return _mm512_sub_epi32(a, b); }
    // Lane i of the result is lane index[i] of v. (The masked form with a full mask: the plain
    // one trips a false warning in GCC 12.)
    MIRDOVA_INLINE static Type Permute(Type v, Type index) {
        return _mm512_maskz_permutexvar_epi32(0xFFFF, index, v);
    }
    // Lane i of the result is lane index[i] of a where that is below Width, else lane
    // index[i] - Width of b: a window of two vectors.
    MIRDOVA_INLINE static Type Permute2(Type a, Type index, Type b) {
        return _mm512_maskz_permutex2var_epi32(0xFFFF, a, index, b);
    }

    // A span shorter than a vector (0 <= n < Width): two stores of a half, a quarter or an
    // eighth of one, overlapping. (A dot's rows measured faster so than with one masked store.)
    // (The narrower vectors are broadcast anew: GCC 12 warns falsely of the casts from v.)
    MIRDOVA_INLINE static void FillShort(Pixel* p, int n, Type, Pixel value) {
        const __m256i half = _mm256_set1_epi32(static_cast<int>(value));
        const __m128i quarter = _mm_set1_epi32(static_cast<int>(value));
        if (n >= 8) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), half);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + n - 8), half);
        } else if (n >= 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), quarter);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 4), quarter);
        } else if (n >= 2) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), quarter);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p + n - 2), quarter);
        } else if (n == 1) {
            *p = value;
        }
    }

    // Rows narrower than a vector: one masked store, or load and store, a row.
    MIRDOVA_INLINE static void FillNarrowRows(Pixel* dst, std::ptrdiff_t stride, int w, int h,
                                              Pixel, Type v) {
        const __mmask16 mask = FirstLanes(w);
        for (int y = 0; y < h; ++y) _mm512_mask_storeu_epi32(dst + y * stride, mask, v);
    }
    template <typename PixelOp, typename VectorOp>
    MIRDOVA_INLINE static void CombineNarrowRows(Pixel* dst, std::ptrdiff_t dst_stride,
                                                 const Pixel* src, std::ptrdiff_t src_stride, int w,
                                                 int h, PixelOp, VectorOp op) {
        const __mmask16 mask = FirstLanes(w);
        for (int y = 0; y < h; ++y) {
            Pixel* const d = dst + y * dst_stride;
            const Pixel* const s = src + y * src_stride;
            _mm512_mask_storeu_epi32(
                d, mask, op(_mm512_maskz_loadu_epi32(mask, d), _mm512_maskz_loadu_epi32(mask, s)));
        }
    }
};

#include "raster/kernels_gather.inc"
#include "raster/kernels_rows.inc"

// A column is one store per row, each in a different cache line. Issued one by one, the store
// misses queue up behind each other; a scatter hands the memory system eight at a time, and
// down a column of the 1920 x 1080 window it measured about twice as fast as the plain loop.
// The offsets are 64-bit, so any stride works.
void FillDown(Pixel* dst, std::ptrdiff_t stride, int n, Pixel value) {
    const std::int64_t step = stride * static_cast<std::int64_t>(sizeof(Pixel));
    const __m512i offsets =
        _mm512_setr_epi64(0, step, 2 * step, 3 * step, 4 * step, 5 * step, 6 * step, 7 * step);
    const __m256i v = _mm256_set1_epi32(static_cast<int>(value));
    int i = 0;
    for (; i + 8 <= n; i += 8) _mm512_i64scatter_epi32(dst + i * stride, offsets, v, 1);
    for (; i < n; ++i) dst[i * stride] = value;
}

// A copy stores as the fill does: whole aligned cache lines, four a step, between an unaligned
// store at each end (which may overlap them: a copy can write a pixel twice). On the logo's rows
// this measured 1.02x to 1.05x the C library's copy per row with the picture in the cache and
// 1.16x to 1.23x out of it (2560 x 1440, 3840 x 2160), and a stretch's rows copied from the one
// built above them came to 89 % to 97 % of their limit against 83 % to 84 % with the C library's.
void CopyRows(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
              int w, int h) {
    if (w < Vector::Width) {
        const __mmask16 mask = Vector::FirstLanes(w);
        for (int y = 0; y < h; ++y)
            _mm512_mask_storeu_epi32(dst + y * dst_stride, mask,
                                     _mm512_maskz_loadu_epi32(mask, src + y * src_stride));
        return;
    }
    for (int y = 0; y < h; ++y) {
        Pixel* const d = dst + y * dst_stride;
        const Pixel* const s = src + y * src_stride;
        Pixel* const last = d + w - Vector::Width;
        const __m512i head = Vector::Load(s);
        const __m512i tail = Vector::Load(s + (w - Vector::Width));
        Pixel* p = AlignedAtOrBelow(d + Vector::Width);
        const Pixel* q = s + (p - d);
        for (; p + 4 * Vector::Width <= last; p += 4 * Vector::Width, q += 4 * Vector::Width) {
            const __m512i v0 = Vector::Load(q), v1 = Vector::Load(q + Vector::Width),
                          v2 = Vector::Load(q + 2 * Vector::Width),
                          v3 = Vector::Load(q + 3 * Vector::Width);
            Vector::StoreAligned(p, v0);
            Vector::StoreAligned(p + Vector::Width, v1);
            Vector::StoreAligned(p + 2 * Vector::Width, v2);
            Vector::StoreAligned(p + 3 * Vector::Width, v3);
        }
        for (; p < last; p += Vector::Width, q += Vector::Width)
            Vector::StoreAligned(p, Vector::Load(q));
        Vector::Store(d, head);
        Vector::Store(last, tail);
    }
}

}  // namespace avx512
MIRDOVA_TARGET_END

// Also checks that the system saves the wider registers (XCR0).
bool Available() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}

}  // namespace

constinit const KernelSet Avx512Set = {
    "avx512",
    avx512::Vector::Width,
    32,  // runs pay late: the gather permutes whole vectors
    2,   // two vectors a permutation
    Available,
    {avx512::FillRows, avx512::FillDown, avx512::CopyRows, avx512::OrRows, avx512::AndRows,
     avx512::Gather, avx512::FillSpan, avx512::FillSpans, avx512::FillRuns, avx512::FillDisc,
     avx512::FillSpansAt, avx512::GatherPlanned}};
#else
constinit const KernelSet Avx512Set = UnbuiltSet("avx512", 16);
#endif

}  // namespace raster
