// The row kernels of the software rasterizer, kept in one place. Each kernel has a plain
// version for any x86-64 (the compiler vectorises its loops for the baseline) and, where a
// wider unit pays, versions for AVX2 and AVX-512 beside it, compiled with those units enabled
// for their functions only, so the binary stays portable. The best set that the CPU and the
// system support is chosen once, when the program starts. The choice is a table rather than
// the compiler's function multi-versioning so that the tests can run every set in turn and
// check it against plain loops.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "platform/raster.hpp"

#if defined(__x86_64__) && defined(__GNUC__)
#define MIRDOVA_X86_VERSIONS 1
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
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

namespace baseline {

#if defined(__SSE2__)
// Rows of 1024 pixels or more go to the processor's string store, which writes whole cache
// lines at a time: a horizontal line across a window measured up to half as fast again as with
// vector stores, while on shorter rows its start-up cost tells. Rows of 4 pixels or more: an
// unaligned store at each end and, between them, aligned stores of a whole cache line per
// step. (The compiler's loop of one unaligned 16-byte store per step filled a window row at two
// thirds of pixman's speed.)
void FillRows(Pixel* dst, std::ptrdiff_t stride, int w, int h, Pixel value) {
    if (w < 4) {
        FillRowsLoop(dst, stride, w, h, value);
        return;
    }
    if (w >= StringFillPixels) {
        StringFillRows(dst, stride, w, h, value);
        return;
    }
    const __m128i v = _mm_set1_epi32(static_cast<int>(value));
    for (int y = 0; y < h; ++y) {
        Pixel* const row = dst + y * stride;
        Pixel* const last = row + w - 4;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row), v);
        // The first aligned block after row starts within the 4 pixels just stored.
        auto* p = reinterpret_cast<Pixel*>(reinterpret_cast<std::uintptr_t>(row + 4) &
                                           ~std::uintptr_t{15});
        for (; p + 16 <= last; p += 16) {
            for (int i = 0; i < 16; i += 4) _mm_store_si128(reinterpret_cast<__m128i*>(p + i), v);
        }
        for (; p < last; p += 4) _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(last), v);
    }
}
#else
void FillRows(Pixel* dst, std::ptrdiff_t stride, int w, int h, Pixel value) {
    FillRowsLoop(dst, stride, w, h, value);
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

#if defined(__SSE2__)
struct OrVectors {
    __m128i operator()(__m128i d, __m128i s) const { return _mm_or_si128(d, s); }
};
struct AndVectors {
    __m128i operator()(__m128i d, __m128i s) const { return _mm_and_si128(d, s); }
};

// Two pictures' rows combined. OR and AND give the same pixel when applied twice, so a row of 4
// pixels or more is done as the fill is: an unaligned vector at each end and aligned target
// vectors between them, four to a step, overlapping the ends, so that no store in the middle
// splits a cache line. (The compiler's loop of one unaligned vector a step lost to pixman's
// sprite by a fifth.)
template <typename Op, typename VectorOp>
MIRDOVA_INLINE void CombineRows(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src,
                                std::ptrdiff_t src_stride, int w, int h, Op op, VectorOp vop) {
    if (w < 4) {
        BitwiseRowsLoop(dst, dst_stride, src, src_stride, w, h, op);
        return;
    }
    const auto combine = [vop](Pixel* d, const Pixel* s, bool aligned) {
        auto* v = reinterpret_cast<__m128i*>(d);
        const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        if (aligned) {
            _mm_store_si128(v, vop(_mm_load_si128(v), source));
        } else {
            _mm_storeu_si128(v, vop(_mm_loadu_si128(v), source));
        }
    };
    for (int y = 0; y < h; ++y) {
        Pixel* const d = dst + y * dst_stride;
        const Pixel* const s = src + y * src_stride;
        Pixel* const last = d + w - 4;
        combine(d, s, false);
        auto* p = reinterpret_cast<Pixel*>(reinterpret_cast<std::uintptr_t>(d + 4) &
                                           ~std::uintptr_t{15});
        const Pixel* q = s + (p - d);
        for (; p + 16 <= last; p += 16, q += 16) {
            for (int i = 0; i < 16; i += 4) combine(p + i, q + i, true);
        }
        for (; p < last; p += 4, q += 4) combine(p, q, true);
        combine(last, s + (w - 4), false);
    }
}

void OrRows(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
            int w, int h) {
    CombineRows(dst, dst_stride, src, src_stride, w, h, OrPixels{}, OrVectors{});
}

void AndRows(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
             int w, int h) {
    CombineRows(dst, dst_stride, src, src_stride, w, h, AndPixels{}, AndVectors{});
}
#else
void OrRows(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
            int w, int h) {
    BitwiseRowsLoop(dst, dst_stride, src, src_stride, w, h, OrPixels{});
}

void AndRows(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
             int w, int h) {
    BitwiseRowsLoop(dst, dst_stride, src, src_stride, w, h, AndPixels{});
}
#endif

void Gather(Pixel* dst, const Pixel* src, int, const int* columns, int n) {
    GatherLoop(dst, src, columns, n);
}

}  // namespace baseline

#if MIRDOVA_X86_VERSIONS

// ---- AVX2 -----------------------------------------------------------------------------------

namespace avx2 {

#define MIRDOVA_AVX2 __attribute__((target("avx2")))

// Rows of 8 pixels or more: an unaligned store at each end and aligned stores between them,
// so that no store in the middle splits a cache line.
MIRDOVA_AVX2
void FillRows(Pixel* dst, std::ptrdiff_t stride, int w, int h, Pixel value) {
    if (w < 8) {
        FillRowsLoop(dst, stride, w, h, value);
        return;
    }
    if (w >= StringFillPixels) {
        StringFillRows(dst, stride, w, h, value);
        return;
    }
    const __m256i v = _mm256_set1_epi32(static_cast<int>(value));
    for (int y = 0; y < h; ++y) {
        Pixel* const row = dst + y * stride;
        Pixel* const last = row + w - 8;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), v);
        // The first aligned block after row starts within the 8 pixels just stored.
        auto* p = reinterpret_cast<Pixel*>(reinterpret_cast<std::uintptr_t>(row + 8) &
                                           ~std::uintptr_t{31});
        for (; p + 32 <= last; p += 32) {
            for (int i = 0; i < 32; i += 8) _mm256_store_si256(reinterpret_cast<__m256i*>(p + i), v);
        }
        for (; p < last; p += 8) _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(last), v);
    }
}

struct Or {
    MIRDOVA_AVX2 __m256i operator()(__m256i d, __m256i s) const { return _mm256_or_si256(d, s); }
};
struct And {
    MIRDOVA_AVX2 __m256i operator()(__m256i d, __m256i s) const { return _mm256_and_si256(d, s); }
};

// Two pictures' rows combined. OR and AND give the same pixel when applied twice, so a row of 8
// pixels or more is done as the fill is: an unaligned vector at each end and aligned target
// vectors between them, overlapping the ends, so that no store in the middle splits a cache
// line (the sprite lands anywhere, and the compiler's unaligned loop split half its stores).
template <typename Op, typename VectorOp>
MIRDOVA_AVX2 MIRDOVA_INLINE void CombineRows(Pixel* dst, std::ptrdiff_t dst_stride,
                                             const Pixel* src, std::ptrdiff_t src_stride, int w,
                                             int h, Op op, VectorOp vop) {
    if (w < 8) {
        BitwiseRowsLoop(dst, dst_stride, src, src_stride, w, h, op);
        return;
    }
    for (int y = 0; y < h; ++y) {
        Pixel* const d = dst + y * dst_stride;
        const Pixel* const s = src + y * src_stride;
        Pixel* const last = d + w - 8;
        const __m256i head = vop(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d)),
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), head);
        auto* p = reinterpret_cast<Pixel*>(reinterpret_cast<std::uintptr_t>(d + 8) &
                                           ~std::uintptr_t{31});
        const Pixel* q = s + (p - d);
        for (; p < last; p += 8, q += 8) {
            auto* v = reinterpret_cast<__m256i*>(p);
            _mm256_store_si256(v, vop(_mm256_load_si256(v),
                                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q))));
        }
        auto* end = reinterpret_cast<__m256i*>(last);
        _mm256_storeu_si256(end, vop(_mm256_loadu_si256(end), _mm256_loadu_si256(
                                                                   reinterpret_cast<const __m256i*>(s + (w - 8)))));
    }
}

MIRDOVA_AVX2
void OrRows(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
            int w, int h) {
    CombineRows(dst, dst_stride, src, src_stride, w, h, OrPixels{}, Or{});
}

MIRDOVA_AVX2
void AndRows(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
             int w, int h) {
    CombineRows(dst, dst_stride, src, src_stride, w, h, AndPixels{}, And{});
}

// An enlarged row: each block of 8 pixels samples at most 8 neighbouring source pixels, a
// window that one load brings in and one permutation spreads. Blocks that sample a wider
// stretch of the source (a reduction) take the plain loop.
MIRDOVA_AVX2
void Gather(Pixel* dst, const Pixel* src, int src_width, const int* columns, int n) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const int first = columns[i];
        const int span = columns[i + 7] - first;
        if (span >= 8) {
            GatherLoop(dst + i, src, columns + i, 8);
            continue;
        }
        // Near the row's end only the window's pixels up to the last column are read: the
        // masked load leaves the lanes beyond untouched, and they may lie past the picture.
        const __m256i window =
            first + 8 <= src_width
                ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + first))
                : _mm256_maskload_epi32(reinterpret_cast<const int*>(src + first),
                                        _mm256_cmpgt_epi32(_mm256_set1_epi32(span + 1), lanes));
        const __m256i index =
            _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + i)),
                             _mm256_set1_epi32(first));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                            _mm256_permutevar8x32_epi32(window, index));
    }
    GatherLoop(dst + i, src, columns + i, n - i);
}

}  // namespace avx2

// ---- AVX-512 --------------------------------------------------------------------------------

namespace avx512 {

#define MIRDOVA_AVX512 __attribute__((target("avx512f")))

// As the AVX2 version, one cache line a store; rows under 16 pixels are one masked store each.
MIRDOVA_AVX512
void FillRows(Pixel* dst, std::ptrdiff_t stride, int w, int h, Pixel value) {
    const __m512i v = _mm512_set1_epi32(static_cast<int>(value));
    if (w < 16) {
        const auto mask = static_cast<__mmask16>((1u << w) - 1);
        for (int y = 0; y < h; ++y) _mm512_mask_storeu_epi32(dst + y * stride, mask, v);
        return;
    }
    if (w >= StringFillPixels) {
        StringFillRows(dst, stride, w, h, value);
        return;
    }
    for (int y = 0; y < h; ++y) {
        Pixel* const row = dst + y * stride;
        Pixel* const last = row + w - 16;
        _mm512_storeu_si512(row, v);
        auto* p = reinterpret_cast<Pixel*>(reinterpret_cast<std::uintptr_t>(row + 16) &
                                           ~std::uintptr_t{63});
        for (; p < last; p += 16) _mm512_store_si512(p, v);
        _mm512_storeu_si512(last, v);
    }
}

// A column is one store per row, each in a different cache line. Issued one by one, the store
// misses queue up behind each other; a scatter hands the memory system eight at a time, and
// down a column of the 1920 x 1080 window it measured about twice as fast as the plain loop.
// The offsets are 64-bit, so any stride works.
MIRDOVA_AVX512
void FillDown(Pixel* dst, std::ptrdiff_t stride, int n, Pixel value) {
    const std::int64_t step = stride * static_cast<std::int64_t>(sizeof(Pixel));
    const __m512i offsets =
        _mm512_setr_epi64(0, step, 2 * step, 3 * step, 4 * step, 5 * step, 6 * step, 7 * step);
    const __m256i v = _mm256_set1_epi32(static_cast<int>(value));
    int i = 0;
    for (; i + 8 <= n; i += 8) _mm512_i64scatter_epi32(dst + i * stride, offsets, v, 1);
    for (; i < n; ++i) dst[i * stride] = value;
}

// Two pictures' rows, combined as the AVX2 version does, a cache line a step: an unaligned
// vector at each end and aligned target vectors between them; rows under 16 pixels under a mask.
template <typename Op>
MIRDOVA_AVX512 MIRDOVA_INLINE void CombineRows(Pixel* dst, std::ptrdiff_t dst_stride,
                                               const Pixel* src, std::ptrdiff_t src_stride, int w,
                                               int h, Op op) {
    if (w < 16) {
        const auto mask = static_cast<__mmask16>((1u << w) - 1);
        for (int y = 0; y < h; ++y) {
            Pixel* const d = dst + y * dst_stride;
            const Pixel* const s = src + y * src_stride;
            _mm512_mask_storeu_epi32(
                d, mask, op(_mm512_maskz_loadu_epi32(mask, d), _mm512_maskz_loadu_epi32(mask, s)));
        }
        return;
    }
    for (int y = 0; y < h; ++y) {
        Pixel* const d = dst + y * dst_stride;
        const Pixel* const s = src + y * src_stride;
        _mm512_storeu_si512(d, op(_mm512_loadu_si512(d), _mm512_loadu_si512(s)));
        auto* p = reinterpret_cast<Pixel*>(reinterpret_cast<std::uintptr_t>(d + 16) &
                                           ~std::uintptr_t{63});
        const Pixel* q = s + (p - d);
        Pixel* const last = d + w - 16;
        for (; p < last; p += 16, q += 16)
            _mm512_store_si512(p, op(_mm512_load_si512(p), _mm512_loadu_si512(q)));
        _mm512_storeu_si512(last, op(_mm512_loadu_si512(last), _mm512_loadu_si512(s + (w - 16))));
    }
}

struct Or {
    MIRDOVA_AVX512 __m512i operator()(__m512i d, __m512i s) const { return _mm512_or_si512(d, s); }
};
struct And {
    MIRDOVA_AVX512 __m512i operator()(__m512i d, __m512i s) const { return _mm512_and_si512(d, s); }
};

// A copy stores as the fill does: whole aligned cache lines between an unaligned store at each
// end (which may overlap them: a copy can write a pixel twice). Measured on the logo's block,
// this beat both the masked loop and the C library's copy per row.
MIRDOVA_AVX512
void CopyRows(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
              int w, int h) {
    if (w < 16) {
        const auto mask = static_cast<__mmask16>((1u << w) - 1);
        for (int y = 0; y < h; ++y)
            _mm512_mask_storeu_epi32(dst + y * dst_stride, mask,
                                     _mm512_maskz_loadu_epi32(mask, src + y * src_stride));
        return;
    }
    for (int y = 0; y < h; ++y) {
        Pixel* const d = dst + y * dst_stride;
        const Pixel* const s = src + y * src_stride;
        Pixel* const last = d + w - 16;
        const __m512i head = _mm512_loadu_si512(s);
        const __m512i tail = _mm512_loadu_si512(s + (w - 16));
        auto* p = reinterpret_cast<Pixel*>(reinterpret_cast<std::uintptr_t>(d + 16) &
                                           ~std::uintptr_t{63});
        const Pixel* q = s + (p - d);
        for (; p < last; p += 16, q += 16) _mm512_store_si512(p, _mm512_loadu_si512(q));
        _mm512_storeu_si512(d, head);
        _mm512_storeu_si512(last, tail);
    }
}

MIRDOVA_AVX512
void OrRows(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
            int w, int h) {
    CombineRows(dst, dst_stride, src, src_stride, w, h, Or{});
}

MIRDOVA_AVX512
void AndRows(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
             int w, int h) {
    CombineRows(dst, dst_stride, src, src_stride, w, h, And{});
}

// As the AVX2 version, 16 pixels a block. (The gather instruction measured slower here than
// the plain loop, the permuted window three times as fast, and faster by a third again where
// its load needs no mask.)
MIRDOVA_AVX512
void Gather(Pixel* dst, const Pixel* src, int src_width, const int* columns, int n) {
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const int first = columns[i];
        const int span = columns[i + 15] - first;
        if (span >= 16) {
            GatherLoop(dst + i, src, columns + i, 16);
            continue;
        }
        const __m512i window =
            first + 16 <= src_width
                ? _mm512_loadu_si512(src + first)
                : _mm512_maskz_loadu_epi32(static_cast<__mmask16>((2u << span) - 1), src + first);
        const __m512i index =
            _mm512_sub_epi32(_mm512_loadu_si512(columns + i), _mm512_set1_epi32(first));
        // (The masked form with a full mask: the plain one trips a false warning in GCC 12.)
        _mm512_storeu_si512(dst + i, _mm512_maskz_permutexvar_epi32(0xFFFF, index, window));
    }
    GatherLoop(dst + i, src, columns + i, n - i);
}

}  // namespace avx512

#endif  // MIRDOVA_X86_VERSIONS

// ---- The table ------------------------------------------------------------------------------

struct Kernels {
    decltype(&baseline::FillRows) fill_rows;
    decltype(&baseline::FillDown) fill_down;
    decltype(&baseline::CopyRows) copy_rows;
    decltype(&baseline::OrRows) or_rows;
    decltype(&baseline::AndRows) and_rows;
    decltype(&baseline::Gather) gather;
};

constexpr Kernels BaselineKernels = {baseline::FillRows, baseline::FillDown, baseline::CopyRows,
                                     baseline::OrRows,   baseline::AndRows,  baseline::Gather};
#if MIRDOVA_X86_VERSIONS
// glibc's memcpy already picks its best version for the copy.
constexpr Kernels Avx2Kernels = {avx2::FillRows, baseline::FillDown, baseline::CopyRows,
                                 avx2::OrRows,   avx2::AndRows,      avx2::Gather};
constexpr Kernels Avx512Kernels = {avx512::FillRows, avx512::FillDown, avx512::CopyRows,
                                   avx512::OrRows,   avx512::AndRows,  avx512::Gather};
#endif

const Kernels& KernelsOf(Isa isa) {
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
            std::equal(name.begin(), name.end(), known.begin(),
                       [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
            return isa;
    }
    return std::nullopt;
}

void FillRect(Pixel* dst, std::ptrdiff_t stride, int w, int h, Pixel value) {
    active->fill_rows(dst, stride, w, h, value);
}

void FillColumn(Pixel* dst, std::ptrdiff_t stride, int n, Pixel value) {
    active->fill_down(dst, stride, n, value);
}

void CopyRect(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
              int w, int h) {
    active->copy_rows(dst, dst_stride, src, src_stride, w, h);
}

void OrRect(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
            int w, int h) {
    active->or_rows(dst, dst_stride, src, src_stride, w, h);
}

void AndRect(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
             int w, int h) {
    active->and_rows(dst, dst_stride, src, src_stride, w, h);
}

void GatherRow(Pixel* dst, const Pixel* src, int src_width, const int* columns, int n) {
    active->gather(dst, src, src_width, columns, n);
}

}  // namespace raster
