// A headless measuring run of the real window: every test's 20 slices with the results
// panel between them, on an off-screen back image, timed by the real clock and loading the
// frame files that the build writes beside the program. Nothing is shown: Present, the event
// pump and the message box do nothing, so the counts are those of the drawing alone.
//
//   whole_run [--runs N] [--sizes 1920x1080,1024x768] [--test K] [--frames DIR] [--csv FILE]
//
// Prints each run's counts and total, then per size the median and the spread
// (lowest to highest, and that range as a share of the median). The cpu column is the share of
// the run's time that it had the processor: below 100 % other work slowed it. With --test K a
// run is test K's 20 slices alone. The drawing kernels are those that MIRDOVA_KERNELS names, or
// the CPU's best; the clock and its source are the program's own. Also printed: what one
// clock_gettime costs here (bench/clock_sources.py runs this with every one a system call).
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/frm_main.hpp"
#include "base/error.hpp"
#include "bench/median.hpp"
#include "bench/window_sizes.hpp"
#include "measure/measuring_tests.hpp"
#include "system/bmp.hpp"
#include "system/clock.hpp"
#include "system/program.hpp"
#include "system/services.hpp"
#include "window/offscreen_services.hpp"

#ifndef MIRDOVA_PROGRAM_DIR
#define MIRDOVA_PROGRAM_DIR "."
#endif

namespace {

constexpr int Tests = static_cast<int>(frmMain::TestCount);
using Counts = std::array<std::int64_t, Tests + 1>;  // each test's count, then the total

// The process's processor time.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// One run as START begins it: the click arrives during a menu wait, which ends at its deadline;
// the menu and the panel are drawn once more, then the passes run every test's slices.
// seconds: the run's wall time; cpuShare: the share of it that the run had the processor, below
// 1 when other work on the machine took some of it and the counts are low.
Counts OneRun(OffscreenServices& services, int width, int height, int only, double& seconds,
              double& cpu_share) {
    frmMain window(services, width, height);
    window.StartUp();
    for (std::size_t k = 1; k < frmMain::CounterSlots; ++k) {
        window.OpCount[k] = 0;
        window.SliceCount[k] = 0;
    }
    window.State = TestState(only > 0 ? only : 1);
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = CpuSeconds();
    window.MenuWait();
    window.DrawMenu();
    window.DrawResultsPanel();
    services.Present(window.Image());
    while (window.State != RunState::RunFinished && (only == 0 || StateCode(window.State) == only))
        window.RunPass();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu_share = (CpuSeconds() - cpu_start) / seconds;
    Counts counts{};
    for (int k = 1; k <= Tests; ++k) {
        counts[k - 1] = window.OpCount[k];
        counts[Tests] += window.OpCount[k];
    }
    if (counts[Tests] != window.MainLoop.Total)
        throw std::runtime_error("the panel's total differs from the sum of the counts");
    return counts;
}

// What one clock_gettime(CLOCK_REALTIME) costs, in ns: a few tens through the vDSO, several
// hundred as a system call.
double ClockGettimeNs() {
    constexpr int Calls = 20000;
    timespec t{};
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Calls; ++i) clock_gettime(CLOCK_REALTIME, &t);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
               .count() /
           Calls;
}

int Main(int argc, char** argv) {
    int runs = 5;
    std::vector<WindowSize> sizes = {{1920, 1080}, {1024, 768}};
    std::string frames = MIRDOVA_PROGRAM_DIR;
    std::string csv_path;
    int only = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--runs" && has_value)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--frames" && has_value)
            frames = argv[++i];
        else if (arg == "--csv" && has_value)
            csv_path = argv[++i];
        else if (arg == "--test" && has_value) {
            only = std::atoi(argv[++i]);
            if (only < 1 || only > Tests)
                throw std::runtime_error("--test: a test from 1 to " + std::to_string(Tests));
        } else if (arg == "--sizes" && has_value) {
            sizes = ParseSizes(argv[++i], "--sizes");
        } else {
            throw std::runtime_error(
                "usage: whole_run [--runs N] [--sizes WxH,...] [--test K] [--frames DIR] [--csv "
                "FILE]");
        }
    }
    std::ofstream csv;
    if (!csv_path.empty()) {
        csv.open(csv_path);
        if (!csv) throw std::runtime_error("cannot write " + csv_path);
        csv << "size,run";
        for (int k = 1; k <= Tests; ++k) csv << ",test" << k;
        csv << ",total,seconds,cpu_share,clock_source,kernels,clock_gettime_ns\n";
    }

    UseKernelsFromEnvironment();

    UseClockFromEnvironment();
    const double clock_gettime_ns = ClockGettimeNs();
    OffscreenServices services(OffscreenServices::Runs::NotRecorded, frames);
    std::printf("Headless %s (no present, no events); frame files from %s\n",
                only ? ("runs of test " + std::to_string(only) + " alone").c_str() : "whole runs",
                frames.c_str());
    std::printf("drawing kernels %s; one clock_gettime costs %.0f ns here\n", DrawingKernelsInUse(),
                clock_gettime_ns);
    for (const auto& [w, h] : sizes) {
        const std::string size = SizeName({w, h});
        std::printf("\n== %s\n%-6s", size.c_str(), "run");
        for (int k = 1; k <= Tests; ++k) std::printf(" %9s%d", "test", k);
        std::printf(" %11s %8s %5s\n", "total", "seconds", "cpu");
        std::vector<Counts> all;
        for (int run = 1; run <= runs; ++run) {
            double seconds = 0, cpu_share = 0;
            const Counts c = OneRun(services, w, h, only, seconds, cpu_share);
            all.push_back(c);
            std::printf("%-6d", run);
            for (int k = 0; k < Tests; ++k) std::printf(" %10lld", static_cast<long long>(c[k]));
            std::printf(" %11lld %8.2f %4.0f%%  clock %s\n", static_cast<long long>(c[Tests]),
                        seconds, 100 * cpu_share, services.ClockSource());
            std::fflush(stdout);
            if (csv) {
                csv << size << "," << run;
                for (std::int64_t v : c) csv << "," << v;
                csv << "," << seconds << "," << cpu_share << "," << services.ClockSource() << ","
                    << DrawingKernelsInUse() << "," << clock_gettime_ns << "\n";
            }
        }
        Counts med{}, lo{}, hi{};
        for (int k = 0; k <= Tests; ++k) {
            std::vector<std::int64_t> v;
            for (const Counts& c : all) v.push_back(c[k]);
            med[k] = Median(v);
            lo[k] = *std::min_element(v.begin(), v.end());
            hi[k] = *std::max_element(v.begin(), v.end());
        }
        std::printf("%-6s", "median");
        for (int k = 0; k < Tests; ++k) std::printf(" %10lld", static_cast<long long>(med[k]));
        std::printf(" %11lld\n%-6s", static_cast<long long>(med[Tests]), "spread");
        for (int k = 0; k <= Tests; ++k)
            std::printf(k == Tests ? " %10.1f%%" : " %9.1f%%",
                        med[k] ? 100.0 * (hi[k] - lo[k]) / med[k] : 0.0);
        std::printf("   (highest - lowest, as a share of the median)\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Main(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "whole_run: %s\n", e.what());
        return 1;
    }
}
