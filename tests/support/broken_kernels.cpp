// The broken kernels: each calls the set's own, then spoils the last pixel of the call.
#include "support/broken_kernels.hpp"

#include <cassert>
#include <cstddef>

namespace {

// The set's own table while a kernel of it is broken.
const raster::Kernels* own = nullptr;

// Flipping the lowest bit makes the pixel differ from what the set's own kernel wrote, so a
// comparison with intact output finds exactly one wrong pixel.
void Spoil(Pixel& pixel) {
    pixel ^= 1;
}

// The call's last pixel is at row h - 1, column w - 1. A call with no width or height writes
// nothing, so nothing is spoiled.
void FillRows(Pixel* dst, std::ptrdiff_t stride, int w, int h, Pixel value,
              raster::RowStore store) {
    own->FillRows(dst, stride, w, h, value, store);
    if (w > 0 && h > 0) Spoil(dst[(h - 1) * stride + w - 1]);
}

// The n pixels run down one column, stride apart, so the last one lies n - 1 strides below dst.
void FillDown(Pixel* dst, std::ptrdiff_t stride, int n, Pixel value) {
    own->FillDown(dst, stride, n, value);
    if (n > 0) Spoil(dst[(n - 1) * stride]);
}

// One wrapper serves CopyRows, OrRows and AndRows. The pointer to member picks which of the set's
// own entries to call, and each instantiation is a plain function that fits its table entry.
template <auto raster::Kernels::*entry>
void Block(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
           int w, int h) {
    (own->*entry)(dst, dst_stride, src, src_stride, w, h);
    if (w > 0 && h > 0) Spoil(dst[(h - 1) * dst_stride + w - 1]);
}

void Gather(Pixel* dst, const Pixel* src, int src_width, const int* columns, int n) {
    own->Gather(dst, src, src_width, columns, n);
    if (n > 0) Spoil(dst[n - 1]);
}

void FillSpan(Pixel* dst, int n, Pixel value) {
    own->FillSpan(dst, n, value);
    if (n > 0) Spoil(dst[n - 1]);
}

// The last span that holds a pixel: its last pixel is the call's last.
void FillSpans(const raster::Span* spans, int n, Pixel value) {
    own->FillSpans(spans, n, value);
    // Walking back skips empty spans. If every span is empty, the loop ends without spoiling
    // anything.
    for (int i = n - 1; i >= 0; --i) {
        if (spans[i].Count == 0) continue;
        Spoil(spans[i].At[spans[i].Count - 1]);
        break;
    }
}

// Takes the pixel at the sum of all runs' counts less one as the call's last. With no runs, or
// only empty ones, nothing changes.
void FillRuns(Pixel* dst, const Pixel* src, const raster::Run* runs, int n) {
    own->FillRuns(dst, src, runs, n);
    std::ptrdiff_t count = 0;
    for (int i = 0; i < n; ++i) count += runs[i].Count;
    if (count > 0) Spoil(dst[count - 1]);
}

// The last row's right end.
void FillDisc(Pixel* centre, std::ptrdiff_t stride, const int* halves, int rows, int e,
              Pixel value) {
    own->FillDisc(centre, stride, halves, rows, e, value);
    if (rows > 0) Spoil(centre[(rows - 1) * stride + halves[rows - 1]]);
}

void FillSpansAt(Pixel* anchor, const raster::SpanAt* spans, int n, Pixel value) {
    own->FillSpansAt(anchor, spans, n, value);
    // Like FillSpans, except that each span starts Offset pixels from the anchor.
    for (int i = n - 1; i >= 0; --i) {
        if (spans[i].Count == 0) continue;
        Spoil(anchor[spans[i].Offset + spans[i].Count - 1]);
        break;
    }
}

void GatherPlanned(Pixel* dst, const Pixel* src, const int* columns,
                   const raster::GatherPlan& plan) {
    own->GatherPlanned(dst, src, columns, plan);
    if (plan.N > 0) Spoil(dst[plan.N - 1]);
}

}  // namespace

// Gives each entry its name; a value outside the enumeration falls through to "?".
const char* KernelEntryName(KernelEntry entry) {
    switch (entry) {
        case KernelEntry::FillRows:
            return "fill_rows";
        case KernelEntry::FillDown:
            return "fill_down";
        case KernelEntry::CopyRows:
            return "copy_rows";
        case KernelEntry::OrRows:
            return "or_rows";
        case KernelEntry::AndRows:
            return "and_rows";
        case KernelEntry::Gather:
            return "gather";
        case KernelEntry::FillSpan:
            return "fill_span";
        case KernelEntry::FillSpans:
            return "fill_spans";
        case KernelEntry::FillRuns:
            return "fill_runs";
        case KernelEntry::FillDisc:
            return "fill_disc";
        case KernelEntry::FillSpansAt:
            return "fill_spans_at";
        case KernelEntry::GatherPlanned:
            return "gather_planned";
    }
    return "?";
}

// kernels_ starts from the ISA's own table, and only the chosen entry is replaced, so every other
// entry stays as the ISA's own table has it.
BrokenKernel::BrokenKernel(raster::Isa isa, KernelEntry entry)
    : isa_(isa), kernels_(raster::OwnKernels(isa)) {
    // All wrappers share own, so a second BrokenKernel while one lives would overwrite it. The
    // assert catches that when asserts are on.
    assert(own == nullptr);  // one broken kernel at a time
    // own is set before the table is installed, so no wrapper can run while own is null.
    own = &raster::OwnKernels(isa);
    switch (entry) {
        case KernelEntry::FillRows:
            kernels_.FillRows = FillRows;
            break;
        case KernelEntry::FillDown:
            kernels_.FillDown = FillDown;
            break;
        case KernelEntry::CopyRows:
            kernels_.CopyRows = Block<&raster::Kernels::CopyRows>;
            break;
        case KernelEntry::OrRows:
            kernels_.OrRows = Block<&raster::Kernels::OrRows>;
            break;
        case KernelEntry::AndRows:
            kernels_.AndRows = Block<&raster::Kernels::AndRows>;
            break;
        case KernelEntry::Gather:
            kernels_.Gather = Gather;
            break;
        case KernelEntry::FillSpan:
            kernels_.FillSpan = FillSpan;
            break;
        case KernelEntry::FillSpans:
            kernels_.FillSpans = FillSpans;
            break;
        case KernelEntry::FillRuns:
            kernels_.FillRuns = FillRuns;
            break;
        case KernelEntry::FillDisc:
            kernels_.FillDisc = FillDisc;
            break;
        case KernelEntry::FillSpansAt:
            kernels_.FillSpansAt = FillSpansAt;
            break;
        case KernelEntry::GatherPlanned:
            kernels_.GatherPlanned = GatherPlanned;
            break;
    }
    // kernels_ itself is handed over, so this object must outlive its time as the installed table.
    raster::ReplaceKernels(isa_, &kernels_);
}

// Hands ReplaceKernels nullptr for this ISA and clears own, which lets the next BrokenKernel pass
// the assert.
BrokenKernel::~BrokenKernel() {
    raster::ReplaceKernels(isa_, nullptr);
    own = nullptr;
}
