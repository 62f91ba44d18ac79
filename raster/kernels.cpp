// The row kernels of the software rasterizer and the choice of the set that runs them.
//
// Each kernel has a version for any x86-64 (SSE2) and, where a wider unit pays, versions for
// AVX2 and AVX-512, compiled with those units enabled for their own functions only, so the
// binary stays portable. A kernel that is one algorithm at every width is written once: the
// row fill and the OR and AND rows in kernels_rows.inc, the gather of a scaled row in
// kernels_gather.inc, each included in the namespace of every set that has it, after that
// set's `Vector` (the width, and the loads, stores and operations of one register). The best
// set that the CPU and the system support is chosen once, when the program starts. The choice
// is a table rather than the compiler's function multi-versioning so that the tests can run
// every set in turn and check it against plain loops.
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "raster/raster.hpp"

#if defined(__x86_64__) && defined(__GNUC__)
#define MIRDOVA_X86_VERSIONS 1
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace raster {
namespace {

// ---- The plain loops ------------------------------------------------------------------------
// Always inlined, so that a version compiled for a wider unit vectorises them for that unit.

#define MIRDOVA_INLINE __attribute__((always_inline)) inline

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

// Rows of StringFillPixels or more go to the processor's string store, which writes whole cache
// lines without reading them first: a horizontal line across a window measured up to half as
// fast again as with vector stores of any width, while on shorter rows its start-up cost tells.
constexpr int StringFillPixels = 1024;

#if defined(__x86_64__)
MIRDOVA_INLINE void StringFillRows(Pixel* dst, std::ptrdiff_t stride, int w, int h, Pixel value) {
    for (int y = 0; y < h; ++y) {
        Pixel* row = dst + y * stride;
        auto count = static_cast<std::size_t>(w);
        asm volatile("rep stosl" : "+D"(row), "+c"(count) : "a"(value) : "memory");
    }
}
#endif

// ---- The baseline: SSE2, which every x86-64 has ---------------------------------------------

namespace baseline {

#if defined(__SSE2__)
struct Vector : NarrowRowsByLoops {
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

#include "raster/kernels_rows.inc"
#else
void FillRows(Pixel* dst, std::ptrdiff_t stride, int w, int h, Pixel value, RowStore) {
    FillRowsLoop(dst, stride, w, h, value);
}

void FillSpan(Pixel* dst, int n, Pixel value) {
    for (int i = 0; i < n; ++i) dst[i] = value;
}

void FillSpans(const Span* spans, int n, Pixel value) {
    for (int i = 0; i < n; ++i) FillSpan(spans[i].at, spans[i].count, value);
}

void FillDisc(Pixel* centre, std::ptrdiff_t stride, const int* halves, int rows, int e,
              Pixel value) {
    for (int r = 0; r < rows; ++r)
        FillSpan(centre + r * stride - halves[r] - e, 2 * halves[r] + 1 + e, value);
}

void FillRuns(Pixel* dst, const Pixel* src, const Run* runs, int n) {
    for (int i = 0; i < n; ++i) {
        FillSpan(dst, runs[i].count, src[runs[i].column]);
        dst += runs[i].count;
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

void FillDown(Pixel* dst, std::ptrdiff_t stride, int n, Pixel value) {
    for (int i = 0; i < n; ++i) dst[i * stride] = value;
}

void CopyRows(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
              int w, int h) {
    const std::size_t bytes = static_cast<std::size_t>(w) * sizeof(Pixel);
    for (int y = 0; y < h; ++y) std::memcpy(dst + y * dst_stride, src + y * src_stride, bytes);
}

// Lanes cannot be permuted by a variable index in SSE2: the plain loop.
void Gather(Pixel* dst, const Pixel* src, int, const int* columns, int n) {
    GatherLoop(dst, src, columns, n);
}

}  // namespace baseline

#if MIRDOVA_X86_VERSIONS

// ---- AVX2 -----------------------------------------------------------------------------------

MIRDOVA_TARGET_BEGIN("avx2")
namespace avx2 {

struct Vector : NarrowRowsByLoops {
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

// ---- AVX-512 --------------------------------------------------------------------------------

MIRDOVA_TARGET_BEGIN("avx512f")
namespace avx512 {

struct Vector {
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

    // A span shorter than a vector: one masked store.
    MIRDOVA_INLINE static void FillShort(Pixel* p, int n, Type v, Pixel) {
        _mm512_mask_storeu_epi32(p, FirstLanes(n), v);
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

// A copy stores as the fill does: whole aligned cache lines between an unaligned store at each
// end (which may overlap them: a copy can write a pixel twice). Measured on the logo's block,
// this beat both the masked loop and the C library's copy per row.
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
        for (; p < last; p += Vector::Width, q += Vector::Width)
            Vector::StoreAligned(p, Vector::Load(q));
        Vector::Store(d, head);
        Vector::Store(last, tail);
    }
}

}  // namespace avx512
MIRDOVA_TARGET_END

#endif  // MIRDOVA_X86_VERSIONS

// ---- The table ------------------------------------------------------------------------------

struct Kernels {
    decltype(&baseline::FillRows) fill_rows;
    decltype(&baseline::FillDown) fill_down;
    decltype(&baseline::CopyRows) copy_rows;
    decltype(&baseline::OrRows) or_rows;
    decltype(&baseline::AndRows) and_rows;
    decltype(&baseline::Gather) gather;
    decltype(&baseline::FillSpan) fill_span;
    decltype(&baseline::FillSpans) fill_spans;
    decltype(&baseline::FillRuns) fill_runs;
    decltype(&baseline::FillDisc) fill_disc;
};

constexpr Kernels BaselineKernels = {baseline::FillRows, baseline::FillDown,  baseline::CopyRows,
                                     baseline::OrRows,   baseline::AndRows,   baseline::Gather,
                                     baseline::FillSpan, baseline::FillSpans, baseline::FillRuns,
                                     baseline::FillDisc};
#if MIRDOVA_X86_VERSIONS
// glibc's memcpy already picks its best version for the copy.
constexpr Kernels Avx2Kernels = {
    avx2::FillRows, baseline::FillDown, baseline::CopyRows, avx2::OrRows,   avx2::AndRows,
    avx2::Gather,   avx2::FillSpan,     avx2::FillSpans,    avx2::FillRuns, avx2::FillDisc};
constexpr Kernels Avx512Kernels = {
    avx512::FillRows, avx512::FillDown, avx512::CopyRows,  avx512::OrRows,   avx512::AndRows,
    avx512::Gather,   avx512::FillSpan, avx512::FillSpans, avx512::FillRuns, avx512::FillDisc};
#endif

// A set's table with one kernel broken by BreakKernelForTest, and the right one it came from.
Kernels broken_table{};
Kernels right_table{};
std::optional<Isa> broken_isa;

const Kernels& KernelsOf(Isa isa) {
    if (isa == broken_isa) return broken_table;
#if MIRDOVA_X86_VERSIONS
    if (isa == Isa::Avx512) return Avx512Kernels;
    if (isa == Isa::Avx2) return Avx2Kernels;
#endif
    (void)isa;
    return BaselineKernels;
}

Isa DetectIsa() {
#if MIRDOVA_X86_VERSIONS
    // Also checks that the system saves the wider registers (XCR0).
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return Isa::Avx512;
    if (__builtin_cpu_supports("avx2")) return Isa::Avx2;
#endif
    return Isa::Baseline;
}

// Constant-initialised to the plain set, so that a drawing call made by another file's static
// initialiser before the choice below is right, only slower.
constinit const Kernels* active = &BaselineKernels;
constinit Isa active_isa = Isa::Baseline;
[[maybe_unused]] const bool chosen = [] {
    UseIsa(BestIsa());
    return true;
}();

// ---- Broken kernels for the tests of the self-test ------------------------------------------
// Each does what the right kernel does, then flips the lowest bit of the last pixel it wrote.

void BrokenFillRows(Pixel* dst, std::ptrdiff_t stride, int w, int h, Pixel value, RowStore store) {
    right_table.fill_rows(dst, stride, w, h, value, store);
    if (w > 0 && h > 0) dst[(h - 1) * stride + w - 1] ^= 1;
}

void BrokenFillDown(Pixel* dst, std::ptrdiff_t stride, int n, Pixel value) {
    right_table.fill_down(dst, stride, n, value);
    if (n > 0) dst[(n - 1) * stride] ^= 1;
}

template <auto Kernels::*entry>
void BrokenBlock(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
                 int w, int h) {
    (right_table.*entry)(dst, dst_stride, src, src_stride, w, h);
    if (w > 0 && h > 0) dst[(h - 1) * dst_stride + w - 1] ^= 1;
}

void BrokenGather(Pixel* dst, const Pixel* src, int src_width, const int* columns, int n) {
    right_table.gather(dst, src, src_width, columns, n);
    if (n > 0) dst[n - 1] ^= 1;
}

// ---- The kernels' preconditions -------------------------------------------------------------
// Checked where assertions are on (builds without NDEBUG); the release build compiles them out.

// Rows of w pixels, stride pixels apart, that do not run into each other.
[[maybe_unused]] bool RowsFit(std::ptrdiff_t stride, int w, int h) {
    return h <= 1 || stride >= w;
}

// No pixel in both [a, a + w) and [b, b + w).
[[maybe_unused]] bool Apart(const Pixel* a, const Pixel* b, int w) {
    const auto x = reinterpret_cast<std::uintptr_t>(a);
    const auto y = reinterpret_cast<std::uintptr_t>(b);
    const std::uintptr_t bytes = static_cast<std::uintptr_t>(w) * sizeof(Pixel);
    return x >= y + bytes || y >= x + bytes;
}

// A block of w x h pixels from the source onto the target: sizes not negative, rows that fit
// their strides (a source stride of 0 repeats one row), and no row of the target sharing a
// pixel with the same row of the source.
[[maybe_unused]] bool BlockFits(const Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src,
                                std::ptrdiff_t src_stride, int w, int h) {
    if (w < 0 || h < 0 || !RowsFit(dst_stride, w, h)) return false;
    if (src_stride != 0 && !RowsFit(src_stride, w, h)) return false;
    for (int y = 0; y < h; ++y) {
        if (!Apart(dst + y * dst_stride, src + y * src_stride, w)) return false;
    }
    return true;
}

// Columns that never decrease, each a pixel of a source row src_width pixels wide.
[[maybe_unused]] bool ColumnsInside(const int* columns, int n, int src_width) {
    for (int i = 0; i < n; ++i) {
        if (columns[i] < 0 || columns[i] >= src_width) return false;
        if (i > 0 && columns[i] < columns[i - 1]) return false;
    }
    return true;
}

}  // namespace

Isa BestIsa() {
    static const Isa best = DetectIsa();
    return best;
}

Isa ActiveIsa() {
    return active_isa;
}

void UseIsa(Isa isa) {
    if (static_cast<int>(isa) > static_cast<int>(BestIsa())) isa = BestIsa();
    active = &KernelsOf(isa);
    active_isa = isa;
}

void BreakKernelForTest(Isa isa, Kernel kernel) {
    broken_isa.reset();
    right_table = KernelsOf(isa);
    broken_table = right_table;
    switch (kernel) {
        case Kernel::FillRows:
            broken_table.fill_rows = BrokenFillRows;
            break;
        case Kernel::FillDown:
            broken_table.fill_down = BrokenFillDown;
            break;
        case Kernel::CopyRows:
            broken_table.copy_rows = BrokenBlock<&Kernels::copy_rows>;
            break;
        case Kernel::OrRows:
            broken_table.or_rows = BrokenBlock<&Kernels::or_rows>;
            break;
        case Kernel::AndRows:
            broken_table.and_rows = BrokenBlock<&Kernels::and_rows>;
            break;
        case Kernel::Gather:
            broken_table.gather = BrokenGather;
            break;
    }
    broken_isa = isa;
    UseIsa(active_isa);
}

void RepairKernels() {
    broken_isa.reset();
    UseIsa(active_isa);
}

const char* IsaName(Isa isa) {
    switch (isa) {
        case Isa::Baseline:
            return "baseline";
        case Isa::Avx2:
            return "avx2";
        case Isa::Avx512:
            return "avx512";
    }
    return "baseline";
}

std::optional<Isa> IsaNamed(std::string_view name) {
    for (Isa isa : {Isa::Baseline, Isa::Avx2, Isa::Avx512}) {
        const std::string_view known = IsaName(isa);
        if (name.size() == known.size() &&
            std::equal(name.begin(), name.end(), known.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
            }))
            return isa;
    }
    return std::nullopt;
}

void FillRect(Pixel* dst, std::ptrdiff_t stride, int w, int h, Pixel value, RowStore store) {
    assert(w >= 0 && h >= 0 && RowsFit(stride, w, h));
    active->fill_rows(dst, stride, w, h, value, store);
}

void FillSpan(Pixel* dst, int n, Pixel value) {
    assert(n >= 0);
    active->fill_span(dst, n, value);
}

void FillSpans(const Span* spans, int n, Pixel value) {
    assert(n >= 0 && std::all_of(spans, spans + n, [](const Span& s) { return s.count >= 0; }));
    active->fill_spans(spans, n, value);
}

void FillRuns(Pixel* dst, const Pixel* src, const Run* runs, int n) {
    assert(n >= 0 && std::all_of(runs, runs + n, [](const Run& r) { return r.count > 0; }));
    active->fill_runs(dst, src, runs, n);
}

void FillDisc(Pixel* centre, std::ptrdiff_t stride, const int* halves, int rows, int e,
              Pixel value) {
    assert(rows >= 0 && (e == 0 || e == 1) &&
           std::all_of(halves, halves + rows, [](int h) { return h >= 0; }));
    active->fill_disc(centre, stride, halves, rows, e, value);
}

int RunsPayFrom() {
    return active_isa == Isa::Baseline ? 4 : 32;
}

std::size_t LastLevelCacheBytes() {
    static const std::size_t bytes = [] {
        long size = 0;
        for (int name : {_SC_LEVEL4_CACHE_SIZE, _SC_LEVEL3_CACHE_SIZE, _SC_LEVEL2_CACHE_SIZE}) {
            size = sysconf(name);
            if (size > 0) break;
        }
        return size > 0 ? static_cast<std::size_t>(size) : std::size_t{0};
    }();
    return bytes;
}

// Vector stores while the picture fits in the last-level cache (with a quarter to spare for
// everything else that lives there); string stores for its wide rows where it does not, or
// where the cache's size is unknown. One core sees only its own die's part of a cache that a
// processor of several dies (or a virtual machine, which may report all of a host's, 508 MiB on
// one machine here, where a 33 MB picture drew 0.81x as fast with vector stores) reports as
// one: at most UsefulCacheBytes counts.
constexpr std::size_t UsefulCacheBytes = std::size_t{32} << 20;

RowStore RowStoreFor(std::size_t picture_bytes) {
    const std::size_t cache = std::min(LastLevelCacheBytes(), UsefulCacheBytes);
    return cache > 0 && picture_bytes <= cache / 4 * 3 ? RowStore::Vectors : RowStore::ByWidth;
}

void FillColumn(Pixel* dst, std::ptrdiff_t stride, int n, Pixel value) {
    assert(n >= 0);
    active->fill_down(dst, stride, n, value);
}

void CopyRect(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
              int w, int h) {
    assert(BlockFits(dst, dst_stride, src, src_stride, w, h));
    active->copy_rows(dst, dst_stride, src, src_stride, w, h);
}

void OrRect(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
            int w, int h) {
    assert(BlockFits(dst, dst_stride, src, src_stride, w, h));
    active->or_rows(dst, dst_stride, src, src_stride, w, h);
}

void AndRect(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
             int w, int h) {
    assert(BlockFits(dst, dst_stride, src, src_stride, w, h));
    active->and_rows(dst, dst_stride, src, src_stride, w, h);
}

void GatherRow(Pixel* dst, const Pixel* src, int src_width, const int* columns, int n) {
    assert(n >= 0 && ColumnsInside(columns, n, src_width));
    active->gather(dst, src, src_width, columns, n);
}

}  // namespace raster
