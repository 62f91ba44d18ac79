// A finished run as the window hands it to the record of runs.
#pragma once

#include <cstdint>
#include <vector>

// What the window knows of a finished run. The platform adds the date and time, the machine and
// the conditions the run had when it records the run.
struct RunResult {
    std::vector<std::int32_t> Counts;  // one per test, in the order of the tests
    // Per test, per slice: the operations counted, and the real seconds from the reading that set
    // the slice's deadline to the reading that found it passed.
    std::vector<std::vector<std::int32_t>> SliceCounts;
    std::vector<std::vector<double>> SliceSeconds;
    double SliceLength = 0;  // the seconds a slice counts for (before the clock's rounding)
    // Per test: every slice draws alike, so that the spread of their rates means something.
    std::vector<bool> SlicesAlike;
    std::int32_t Total = 0;
    std::int32_t Width = 0;  // the window's size in pixels at the end of the run
    std::int32_t Height = 0;
    // The window's size changed during the run: its size at START, for the record.
    bool Resized = false;
    std::int32_t StartWidth = 0;
    std::int32_t StartHeight = 0;
    double Seconds = 0;  // real seconds from START to the end of the last slice
};
