// The choice of the set of row kernels that runs, and the public entries that call it.
//
// Each kernel has a version for any processor (the baseline: SSE2 on x86-64, plain loops
// elsewhere) and, where a wider unit pays, versions for AVX2 and AVX-512 on x86-64 and for NEON
// on 64-bit ARM, each set in a file of its own
// (raster/kernels_<name>.cpp, its row described in raster/kernel_set.hpp), compiled with its
// unit enabled for its own functions only, so the binary stays portable. The best set that the
// CPU and the system support is chosen once, when the program starts. The choice is a table
// rather than the compiler's function multi-versioning so that the tests can run every set in
// turn and check it against plain loops.
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdint>
#include <iterator>

#include "raster/kernel_set.hpp"
#include "raster/raster.hpp"

namespace raster {
namespace {

// ---- The table ------------------------------------------------------------------------------

// The sets, one row for each Isa, in its order: a later set is preferred where it runs.
constexpr const KernelSet* Sets[] = {&BaselineSet, &Avx2Set, &Avx512Set, &NeonSet};
// A row left out would let SetOf read past the table; a row in the wrong place would give a set
// another's name.
static_assert(std::size(Sets) == IsaCount, "one row of Sets for every Isa");

const KernelSet& SetOf(Isa isa) {
    return *Sets[static_cast<int>(isa)];
}

// For each set, the table that replaces its own in the tests (ReplaceKernels), or null.
constinit const Kernels* replacements[IsaCount] = {};

const Kernels& KernelsOf(Isa isa) {
    const Kernels* const replacement = replacements[static_cast<std::size_t>(isa)];
    return replacement != nullptr ? *replacement : SetOf(isa).Entries;
}

// Constant-initialised to the plain set, so that a drawing call made by another file's static
// initialiser before the choice below is right, only slower. (The sets' rows are constant too.)
constinit const Kernels* active = &BaselineSet.Entries;
constinit Isa active_isa = Isa::Baseline;
[[maybe_unused]] const bool chosen = [] {
    UseIsa(BestIsa());
    return true;
}();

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

// The last set in the table that this processor and system run (the baseline always does).
Isa BestIsa() {
    static const Isa best = IsasAvailable().back();
    return best;
}

Isa ActiveIsa() {
    return active_isa;
}

void UseIsa(Isa isa) {
    if (!IsaAvailable(isa)) isa = BestIsa();
    active = &KernelsOf(isa);
    active_isa = isa;
}

const Kernels& OwnKernels(Isa isa) {
    return SetOf(isa).Entries;
}

void ReplaceKernels(Isa isa, const Kernels* kernels) {
    replacements[static_cast<std::size_t>(isa)] = kernels;
    UseIsa(active_isa);  // the active set's calls go through the new table at once
}

const char* IsaName(Isa isa) {
    return SetOf(isa).Name;
}

bool IsaAvailable(Isa isa) {
    return SetOf(isa).Available();
}

std::vector<Isa> IsasAvailable() {
    std::vector<Isa> isas;
    for (std::size_t i = 0; i < std::size(Sets); ++i) {
        if (IsaAvailable(static_cast<Isa>(i))) isas.push_back(static_cast<Isa>(i));
    }
    return isas;
}

std::vector<Isa> IsasKnown() {
    std::vector<Isa> isas;
    for (std::size_t i = 0; i < std::size(Sets); ++i) isas.push_back(static_cast<Isa>(i));
    return isas;
}

std::string IsaNameList() {
    std::string list;
    for (std::size_t i = 0; i < std::size(Sets); ++i) {
        if (i > 0) list += i + 1 == std::size(Sets) ? " or " : ", ";
        list += Sets[i]->Name;
    }
    return list;
}

int IsaVectorPixels(Isa isa) {
    return SetOf(isa).VectorPixels;
}

std::optional<Isa> IsaNamed(std::string_view name) {
    for (std::size_t i = 0; i < std::size(Sets); ++i) {
        const std::string_view known = Sets[i]->Name;
        if (name.size() == known.size() &&
            std::equal(name.begin(), name.end(), known.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
            }))
            return static_cast<Isa>(i);
    }
    return std::nullopt;
}

void FillRect(Pixel* dst, std::ptrdiff_t stride, int w, int h, Pixel value, RowStore store) {
    assert(w >= 0 && h >= 0 && RowsFit(stride, w, h));
    active->FillRows(dst, stride, w, h, value, store);
}

void FillSpan(Pixel* dst, int n, Pixel value) {
    assert(n >= 0);
    active->FillSpan(dst, n, value);
}

void FillSpans(const Span* spans, int n, Pixel value) {
    assert(n >= 0 && std::all_of(spans, spans + n, [](const Span& s) { return s.Count >= 0; }));
    active->FillSpans(spans, n, value);
}

void FillSpansAt(Pixel* anchor, const SpanAt* spans, int n, Pixel value) {
    assert(n >= 0 && std::all_of(spans, spans + n, [](const SpanAt& s) { return s.Count >= 0; }));
    active->FillSpansAt(anchor, spans, n, value);
}

void FillRuns(Pixel* dst, const Pixel* src, const Run* runs, int n) {
    assert(n >= 0 && std::all_of(runs, runs + n, [](const Run& r) { return r.Count > 0; }));
    active->FillRuns(dst, src, runs, n);
}

void FillDisc(Pixel* centre, std::ptrdiff_t stride, const int* halves, int rows, int e,
              Pixel value) {
    assert(rows >= 0 && (e == 0 || e == 1) &&
           std::all_of(halves, halves + rows, [](int h) { return h >= 0; }));
    active->FillDisc(centre, stride, halves, rows, e, value);
}

int RunsPayFrom() {
    return SetOf(active_isa).RunsPayFrom;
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
    active->FillDown(dst, stride, n, value);
}

void CopyRect(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
              int w, int h) {
    assert(BlockFits(dst, dst_stride, src, src_stride, w, h));
    active->CopyRows(dst, dst_stride, src, src_stride, w, h);
}

void OrRect(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
            int w, int h) {
    assert(BlockFits(dst, dst_stride, src, src_stride, w, h));
    active->OrRows(dst, dst_stride, src, src_stride, w, h);
}

void AndRect(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
             int w, int h) {
    assert(BlockFits(dst, dst_stride, src, src_stride, w, h));
    active->AndRows(dst, dst_stride, src, src_stride, w, h);
}

void GatherRow(Pixel* dst, const Pixel* src, int src_width, const int* columns, int n) {
    assert(n >= 0 && ColumnsInside(columns, n, src_width));
    active->Gather(dst, src, src_width, columns, n);
}

// Each block takes the narrowest window that holds its columns and lies inside the source row:
// from its first column, or moved left where the row ends sooner, so that no load reads past it.
void PlanGather(GatherPlan& plan, const int* columns, int n, int src_width) {
    assert(n >= 0 && ColumnsInside(columns, n, src_width));
    const KernelSet& set = SetOf(active_isa);
    const int width = set.VectorPixels;
    plan.MadeFor = active_isa;
    plan.SrcWidth = src_width;
    plan.N = n;
    plan.Blocks.clear();
    plan.Lanes.clear();
    if (set.PermuteVectors == 0 || n < width) return;
    bool permuted = false;
    for (int i = 0; i < n; i += width) {
        const int at = std::min(i, n - width);
        const int first = columns[at];
        const int span = columns[at + width - 1] - first;
        GatherBlock block{at, 0, 0};
        for (int vectors = 1; vectors <= set.PermuteVectors; ++vectors) {
            const int window = vectors * width;
            if (span < window && src_width >= window) {
                block = {at, std::min(first, src_width - window), vectors};
                break;
            }
        }
        plan.Blocks.push_back(block);
        for (int lane = 0; lane < width; ++lane)
            plan.Lanes.push_back(block.Vectors > 0 ? columns[at + lane] - block.Start : 0);
        permuted = permuted || block.Vectors > 0;
    }
    // A row of which no block permutes (a reduction too steep for the set) goes faster through
    // the set's own gather than block by block: AVX2's 160 columns onto 100 took 1.4 times as
    // long through the plan.
    if (!permuted) {
        plan.Blocks.clear();
        plan.Lanes.clear();
    }
}

void GatherPlanned(Pixel* dst, const Pixel* src, const int* columns, const GatherPlan& plan) {
    assert(plan.MadeFor == active_isa && ColumnsInside(columns, plan.N, plan.SrcWidth));
    if (plan.Blocks.empty())
        active->Gather(dst, src, plan.SrcWidth, columns, plan.N);
    else
        active->GatherPlanned(dst, src, columns, plan);
}

}  // namespace raster
