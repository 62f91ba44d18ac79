// mirdova --bench: whole runs of the measuring tests into a picture that is never shown, at sizes
// chosen on the command line, recorded with their mode "offscreen".
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct BenchOptions {
    struct Size {
        int width;
        int height;
    };
    std::vector<Size> sizes;  // none: the reference size, 1920 x 1080
    int repeat = 1;           // runs at each size, 1 to 20
    std::string kernels;      // a drawing kernel set; empty: the best this processor has
};

inline constexpr BenchOptions::Size ReferenceSize{1920, 1080};
inline constexpr int MaxRepeat = 20;
inline constexpr int MaxBenchSide = 16384;

// A size as WxH ("1920x1080"); false when the text is none or out of 1 to MaxBenchSide a side.
bool ParseBenchSize(const std::string& text, BenchOptions::Size& size);

// Runs the runs, on the clock that MIRDOVA_CLOCK chooses; the exit status: 0, or 1 with a report
// on err (a kernel set this processor lacks or that fails the self-test, a clock this processor
// lacks or that names none, a frame file that cannot be read), or 1 after all the runs when one
// of them could not be recorded (the reason on standard error). SIGINT and SIGTERM end it
// between two slices with 130 and 143, the unfinished run unrecorded.
int RunBench(const BenchOptions& options, std::ostream& out, std::ostream& err);
