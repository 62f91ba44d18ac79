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
#include <string>
#include <string_view>
#include <vector>

#include "raster/colours.hpp"

namespace raster {

// The instruction sets that the kernels have versions for, each a set in a file of its own
// (raster/kernel_set.hpp), in the order of preference. The best that the CPU and the system
// support is used from the start; the tests switch to each one that runs here in turn.
// Count is no set: it is how many there are, which the table of the sets must match.
enum class Isa { Baseline, Avx2, Avx512, Neon, Count };
inline constexpr std::size_t IsaCount = static_cast<std::size_t>(Isa::Count);
Isa BestIsa();
Isa ActiveIsa();
void UseIsa(Isa isa);  // one that this machine does not run counts as BestIsa()
// Whether this processor and system run the set; the sets that they run, the baseline first;
// every set the table knows, in its order, run here or not.
bool IsaAvailable(Isa isa);
std::vector<Isa> IsasAvailable();
std::vector<Isa> IsasKnown();
// "baseline", "avx2", "avx512", "neon"; and back, in any case (nothing for another word).
const char* IsaName(Isa isa);
std::optional<Isa> IsaNamed(std::string_view name);
// Every set's name, for a message: "baseline, avx2, avx512 or neon".
std::string IsaNameList();
// Pixels in one of the set's vectors: the span widths where its loops change course.
int IsaVectorPixels(Isa isa);

// How a fill stores its rows: string stores for rows of 1024 pixels or more (ByWidth), or
// vector stores throughout (Vectors). String stores skip reading the cache lines first, which
// wins where the picture does not fit in the last-level cache and loses where it does.
enum class RowStore { ByWidth, Vectors };

// The last-level cache's size in bytes, read once (0 where the system does not say).
std::size_t LastLevelCacheBytes();

// How the rows of a picture of the given size are best stored.
RowStore RowStoreFor(std::size_t picture_bytes);

// w x h pixels from dst, rows stride pixels apart, set to value. w and h are not negative, and
// the rows do not overlap (stride >= w where h > 1). The store is chosen as said above.
void FillRect(Pixel* dst, std::ptrdiff_t stride, int w, int h, Pixel value,
              RowStore store = RowStore::ByWidth);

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

// A plan for GatherRow's columns, made once for a table of columns and used for every row that
// the table scales (PlanGather, GatherPlanned). The output row goes in blocks of the set's vector
// width, the last one ending at the row's end (so it may overlap the block before). Each block
// reads a window of neighbouring source pixels, one or two of the set's vectors from its first
// column on, and spreads them by a permutation of lanes that the plan holds: a per-row gather
// becomes a load and a permutation a block. A block whose columns span more than the set's
// permutation can take (a reduction) is gathered pixel by pixel.
struct GatherBlock {
    int At;       // the block's first output pixel
    int Start;    // the window's first source column
    int Vectors;  // source vectors in the window: 1 or 2, or 0 for a block gathered pixel by pixel
};
struct GatherPlan {
    Isa MadeFor = Isa::Baseline;  // the set it was made for, which must be the one in use
    int SrcWidth = 0;
    int N = 0;
    std::vector<GatherBlock> Blocks;  // none: the whole row takes GatherRow
    std::vector<int> Lanes;           // the set's vector width of window lanes for each block
};
// Makes the plan for the set in use: columns as GatherRow's, never decreasing and each a pixel
// of a source row of src_width pixels.
void PlanGather(GatherPlan& plan, const int* columns, int n, int src_width);
// GatherRow(dst, src, plan.SrcWidth, columns, plan.N) through the plan made for these columns.
void GatherPlanned(Pixel* dst, const Pixel* src, const int* columns, const GatherPlan& plan);

// n pixels from dst set to value; n is not negative. Short spans take a store or two of the
// set's vectors (a masked one where the set has masks), wide ones the row fill's aligned loop.
void FillSpan(Pixel* dst, int n, Pixel value);

// Spans anywhere in a picture, each at its own address and of its own length (not negative),
// all set to value: the rows of a dot or of a circle in one call, so that each span costs no
// call of its own. Spans must not overlap.
struct Span {
    Pixel* At;
    int Count;
};
void FillSpans(const Span* spans, int n, Pixel value);

// A whole disc (a dot inside the picture): row r of rows, stride pixels below the one before,
// covers the columns -halves[r] - e to halves[r] around centre (the disc's column in its top
// row); halves are not negative, and e is 0 or 1.
void FillDisc(Pixel* centre, std::ptrdiff_t stride, const int* halves, int rows, int e,
              Pixel value);

// Spans at fixed offsets from one anchor: span i covers spans[i].count pixels (not negative)
// from anchor + spans[i].offset. The rows of a dot, made once for its width and the picture's
// row stride, so that a row costs no arithmetic of its own. Spans must not overlap.
struct SpanAt {
    std::ptrdiff_t Offset;
    int Count;
};
void FillSpansAt(Pixel* anchor, const SpanAt* spans, int n, Pixel value);

// A scaled row built from runs of equal source pixels: run i sets runs[i].count pixels (at
// least one) to src[runs[i].column], each run starting where the one before ended, from dst
// on. An enlarged row is a few long runs, which stores fill faster than a gather of each pixel.
struct Run {
    int Column;
    int Count;
};
void FillRuns(Pixel* dst, const Pixel* src, const Run* runs, int n);
// The average run length from which FillRuns beats GatherRow with the set in use.
int RunsPayFrom();

}  // namespace raster
