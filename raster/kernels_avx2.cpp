// The AVX2 kernel set: eight pixels a vector. Its functions are compiled for AVX2 alone, so
// the binary still runs where the unit is missing; the set is chosen only where it is there.
#include <cstdint>

#include "raster/kernel_loops.hpp"
#include "raster/kernel_set.hpp"
#include "raster/kernels_x86.hpp"

namespace raster {

#if MIRDOVA_X86_VERSIONS
namespace {

MIRDOVA_TARGET_BEGIN("avx2")
namespace avx2 {

struct Vector : NarrowRowsByLoops, StringStores {
    using Type = __m256i;
    static constexpr int Width = 8;  // pixels
    // Aligned vectors a step between a row's ends, as each loop was tuned: four for the fill
    // (two cache lines), one for the OR and AND rows.
    static constexpr int FillVectorsPerStep = 4;
    static constexpr int CombineVectorsPerStep = 1;

    MIRDOVA_INLINE static Type Set1(Pixel value) {
        return _mm256_set1_epi32(static_cast<int>(value));
    }
    MIRDOVA_INLINE static Type Set1(int value) { return _mm256_set1_epi32(value); }
    MIRDOVA_INLINE static Type Load(const Pixel* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    MIRDOVA_INLINE static Type Load(const int* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    MIRDOVA_INLINE static Type LoadAligned(const Pixel* p) {
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
    }
    // The first n pixels from p (0 < n <= Width); nothing beyond them is read.
    MIRDOVA_INLINE static Type LoadFirst(const Pixel* p, int n) {
        const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        return _mm256_maskload_epi32(reinterpret_cast<const int*>(p),
                                     _mm256_cmpgt_epi32(_mm256_set1_epi32(n), lanes));
    }
    MIRDOVA_INLINE static void Store(Pixel* p, Type v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    }
    MIRDOVA_INLINE static void StoreAligned(Pixel* p, Type v) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
    }
    MIRDOVA_INLINE static Type Or(Type a, Type b) { return _mm256_or_si256(a, b); }
    MIRDOVA_INLINE static Type And(Type a, Type b) { return _mm256_and_si256(a, b); }
    MIRDOVA_INLINE static Type Sub(Type a, Type b) { return _mm256_sub_epi32(a, b); }
    // Lane i of the result is lane index[i] of v.
    MIRDOVA_INLINE static Type Permute(Type v, Type index) {
        return _mm256_permutevar8x32_epi32(v, index);
    }
    // A span shorter than a vector (0 <= n < Width): two stores of a half or a quarter of one,
    // overlapping. (AVX2's masked store is slow on some processors; these never are.)
    MIRDOVA_INLINE static void FillShort(Pixel* p, int n, Type v, Pixel value) {
        const __m128i half = _mm256_castsi256_si128(v);
        if (n >= 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), half);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 4), half);
        } else if (n >= 2) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), half);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p + n - 2), half);
        } else if (n == 1) {
            *p = value;
        }
    }
};

#include "raster/kernels_gather.inc"
#include "raster/kernels_rows.inc"

}  // namespace avx2
MIRDOVA_TARGET_END

// Also checks that the system saves the wider registers (XCR0).
bool Available() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

}  // namespace

// glibc's memcpy already picks its best version for the copy.
constinit const KernelSet Avx2Set = {
    "avx2",
    avx2::Vector::Width,
    32,  // runs pay late: the gather permutes whole vectors
    1,   // one vector a permutation
    Available,
    {avx2::FillRows, baseline::FillDown, baseline::CopyRows, avx2::OrRows, avx2::AndRows,
     avx2::Gather, avx2::FillSpan, avx2::FillSpans, avx2::FillRuns, avx2::FillDisc,
     avx2::FillSpansAt, avx2::GatherPlanned}};
#else
constinit const KernelSet Avx2Set = UnbuiltSet("avx2", 8);
#endif

}  // namespace raster
