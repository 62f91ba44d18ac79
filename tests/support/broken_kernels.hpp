// Kernels that draw wrong on purpose, for the tests of the self-test: one entry of a set's table
// does what the set's own kernel does, then flips the lowest bit of the last pixel it wrote, as a
// fault at the end of a vector loop would.
#pragma once

#include <iterator>

#include "raster/kernel_set.hpp"

// The entries of raster::Kernels, in its order.
enum class KernelEntry {
    FillRows,
    FillDown,
    CopyRows,
    OrRows,
    AndRows,
    Gather,
    FillSpan,
    FillSpans,
    FillRuns,
    FillDisc,
    FillSpansAt,
    GatherPlanned,
};
inline constexpr KernelEntry KernelEntries[] = {
    KernelEntry::FillRows, KernelEntry::FillDown,    KernelEntry::CopyRows,
    KernelEntry::OrRows,   KernelEntry::AndRows,     KernelEntry::Gather,
    KernelEntry::FillSpan, KernelEntry::FillSpans,   KernelEntry::FillRuns,
    KernelEntry::FillDisc, KernelEntry::FillSpansAt, KernelEntry::GatherPlanned,
};
// An entry added to the table without a broken version here would never be shown to be found.
static_assert(sizeof(raster::Kernels) == std::size(KernelEntries) * sizeof(void (*)()),
              "give the new entry of raster::Kernels its broken version");

// The entry's name in raster::Kernels: "fill_rows".
const char* KernelEntryName(KernelEntry entry);

// The entry of the set broken while the object lives; the set's own table again after it. One at
// a time: the broken kernel forwards to the one set's own table.
class BrokenKernel {
public:
    BrokenKernel(raster::Isa isa, KernelEntry entry);
    ~BrokenKernel();
    BrokenKernel(const BrokenKernel&) = delete;
    BrokenKernel& operator=(const BrokenKernel&) = delete;

private:
    raster::Isa isa_;
    raster::Kernels kernels_;
};
