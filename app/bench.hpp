// mirdova --bench: whole runs of the measuring tests into a picture that is never shown, at sizes
// chosen on the command line, recorded with their mode "offscreen".
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "record/run_record.hpp"

struct BenchOptions {
    struct Size {
        int Width;
        int Height;
    };
    std::vector<Size> Sizes;  // none: the reference size, 1920 x 1080
    int Repeat = 1;           // runs at each size, 1 to 20
    // --repeat auto: runs at each size until every test's rate is known well enough
    // (SteadyTarget), at least MinSteadyRuns and at most MaxRepeat.
    bool UntilSteady = false;
    std::string Kernels;  // a drawing kernel set; empty: the best this processor has
};

inline constexpr BenchOptions::Size ReferenceSize{1920, 1080};
inline constexpr int MaxRepeat = 20;
inline constexpr int MinSteadyRuns = 5;
// The standard error of each test's mean rate over the runs, relative to it, below which --repeat
// auto stops: the runs then know every rate to about 2 %.
inline constexpr double SteadyTarget = 0.02;
inline constexpr int MaxBenchSide = 16384;

// The test whose rate a group of runs knows least well: its index and the standard error of its
// mean rate over the runs, relative to it; nullopt before two runs (or a test without a rate).
// --repeat auto stops when this is at most SteadyTarget.
struct LeastKnownRate {
    std::size_t Test = 0;
    double Error = 0;
};
std::optional<LeastKnownRate> LeastKnown(const std::vector<RunRecord>& runs);

// A size as WxH ("1920x1080"); false when the text is none or out of 1 to MaxBenchSide a side.
bool ParseBenchSize(const std::string& text, BenchOptions::Size& size);

// Runs the runs, on the clock that MIRDOVA_CLOCK chooses; the exit status: 0, or 1 with a report
// on err (a kernel set this processor lacks or that fails the self-test, a clock this processor
// lacks or that names none, a frame file that cannot be read), or 1 after all the runs when one
// of them could not be recorded (the reason on standard error). SIGINT and SIGTERM end it
// between two slices with 130 and 143, the unfinished run unrecorded.
int RunBench(const BenchOptions& options, std::ostream& out, std::ostream& err);
