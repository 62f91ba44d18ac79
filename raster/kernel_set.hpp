// What a set of row kernels provides. Each set lives in a file of its own
// (raster/kernels_<name>.cpp) and defines its row, a KernelSet; raster/kernels.cpp holds the
// table of the rows in the order of Isa (raster.hpp), chooses the best one that runs here, and
// calls the active set's kernels from the public entries of raster.hpp.
#pragma once

#include <cstddef>

#include "raster/kernel_loops.hpp"
#include "raster/raster.hpp"

namespace raster {

// The plain loops of the entries that a set may leave out (below).
inline void FillSpansAtByLoops(Pixel* anchor, const SpanAt* spans, int n, Pixel value) {
    for (int i = 0; i < n; ++i) {
        Pixel* const p = anchor + spans[i].Offset;
        for (int x = 0; x < spans[i].Count; ++x) p[x] = value;
    }
}

// A plan's blocks gathered pixel by pixel, for the sets that have no permutation.
inline void GatherPlannedByLoops(Pixel* dst, const Pixel* src, const int* columns,
                                 const GatherPlan& plan) {
    GatherLoop(dst, src, columns, plan.N);
}

// One set's kernels. Each takes the arguments, and requires what, raster.hpp states for the
// entry that calls it: FillRows FillRect, FillDown FillColumn, CopyRows CopyRect, OrRows OrRect,
// AndRows AndRect, Gather GatherRow, FillSpan, FillSpans, FillRuns, FillDisc and FillSpansAt the
// entries of their names, GatherPlanned the entry of its name.
// The entries with a default may be left out of a set's row, which then takes the plain loop.
struct Kernels {
    void (*FillRows)(Pixel* dst, std::ptrdiff_t stride, int w, int h, Pixel value, RowStore store);
    void (*FillDown)(Pixel* dst, std::ptrdiff_t stride, int n, Pixel value);
    void (*CopyRows)(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src,
                     std::ptrdiff_t src_stride, int w, int h);
    void (*OrRows)(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src,
                   std::ptrdiff_t src_stride, int w, int h);
    void (*AndRows)(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src,
                    std::ptrdiff_t src_stride, int w, int h);
    void (*Gather)(Pixel* dst, const Pixel* src, int src_width, const int* columns, int n);
    void (*FillSpan)(Pixel* dst, int n, Pixel value);
    void (*FillSpans)(const Span* spans, int n, Pixel value);
    void (*FillRuns)(Pixel* dst, const Pixel* src, const Run* runs, int n);
    void (*FillDisc)(Pixel* centre, std::ptrdiff_t stride, const int* halves, int rows, int e,
                     Pixel value);
    void (*FillSpansAt)(Pixel* anchor, const SpanAt* spans, int n,
                        Pixel value) = FillSpansAtByLoops;
    void (*GatherPlanned)(Pixel* dst, const Pixel* src, const int* columns,
                          const GatherPlan& plan) = GatherPlannedByLoops;
};

// A set's row in the table. Rows are constant-initialised (constinit), so the choice made
// while the program's statics are initialised can read them.
struct KernelSet {
    const char* Name;  // lower case; what IsaName gives and IsaNamed reads
    int VectorPixels;  // pixels in one of the set's vectors
    // The average run length of a scaled row from which FillRuns beats Gather (raster.hpp's
    // RunsPayFrom): short where the gather goes pixel by pixel, long where it goes by vectors.
    int RunsPayFrom;
    // The vectors of neighbouring source pixels that one permutation spreads over a block of a
    // planned gather (raster.hpp's GatherPlan): 0 where the set has no permutation.
    int PermuteVectors;
    bool (*Available)();  // whether this processor and system run the set
    Kernels Entries;      // every entry set where the set is built
};

// The set's own table, whatever replaces it (below).
const Kernels& OwnKernels(Isa isa);

// The seam for the tests: from this call on, the set's drawing goes through kernels in place of
// its own table, until ReplaceKernels(isa, nullptr) puts the own one back. The table must live
// until then. The tests of the self-test give a set a kernel that draws wrong (one that forwards
// to OwnKernels and then spoils a pixel) to show that the self-test finds it. Not for the
// program itself, which never replaces a set.
void ReplaceKernels(Isa isa, const Kernels* kernels);

// The rows, one for each Isa.
extern const KernelSet BaselineSet;
extern const KernelSet Avx2Set;
extern const KernelSet Avx512Set;
extern const KernelSet NeonSet;

// The row of a set that this compiler does not build (it is for another processor family):
// named, never available, no kernels.
inline bool NeverAvailable() {
    return false;
}
constexpr KernelSet UnbuiltSet(const char* name, int vector_pixels) {
    return {name, vector_pixels, 0, 0, NeverAvailable, {}};
}

// The baseline's kernels that a wider set takes where it has nothing better of its own.
namespace baseline {
void FillDown(Pixel* dst, std::ptrdiff_t stride, int n, Pixel value);
void CopyRows(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
              int w, int h);
}  // namespace baseline

}  // namespace raster
