// --compare: two groups of recorded runs side by side, test by test: each side's rate, the ratio
// with its interval over the runs and a word where the runs allow one, the two machines, and what
// makes the sides not comparable.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "record/run_record.hpp"

// A side holds at most this many runs, the newest of those chosen.
inline constexpr std::size_t MaxGroupRuns = 200;

// What a comparison keeps of a run: its record without the slices, each test's rate from its
// measured slices, and the median length of its slices.
struct GroupedRun {
    long Number = 0;  // its number among the file's whole runs, as --results counts
    RunRecord Record;
    std::vector<std::optional<double>> Rates;
    std::optional<double> SliceSeconds;
};
GroupedRun Grouped(long number, const RunRecord& record);

// One side: the runs, the file they came from and how they were chosen.
struct RunGroup {
    std::string Path;
    std::string Chosen;             // "runs 3-7", "series 4f2a9c01", "the newest run" ...
    std::deque<GroupedRun> Runs;    // in the file's order
    long OlderLeftOut = 0;          // chosen runs past MaxGroupRuns
    long NotComparableLeftOut = 0;  // busy, unknown or resized runs left out of a default side
};

// The comparison of group B with group A as printed: each side named with its machine, the
// reasons they are not comparable and the warnings, a line per test (the two rates, B/A with its
// interval, and "faster", "slower", "within noise" or "not comparable"), and the totals.
std::string ComparisonText(const RunGroup& a, const RunGroup& b);

// The arguments after --compare (none, A, or A and B) against the own record at own_path. A side
// is N, a range N-M, a list N,M-K (runs of the own record), series:ID (the runs of one --bench
// invocation), PATH (its runs of the newest size, mode and kernel set), or PATH:N, PATH:N-M,
// PATH:N,M, PATH:series:ID. With A alone B is the own newest series (or newest run); with
// neither, that against the own earlier runs of its size, mode and kernel set. The exit status:
// 0; 2 for a bad argument (with the reason on err); 1 when a record cannot be read or holds no
// such run (with the reason on err).
int CompareRecordedRuns(const std::vector<std::string>& arguments,
                        const std::optional<std::string>& own_path, std::ostream& out,
                        std::ostream& err);
