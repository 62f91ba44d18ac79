// The work between two slices on a real window: the results panel, the present and one pump
// of the window's events, as a run does them on every pass, through the program's own SDL
// services on the display that DISPLAY names (bench/program_costs.py starts an Xvfb for it).
// Also the clock reading and one random draw with its reseed through the same services.
//
//   window_costs [--passes N]
//
// Prints, per part and for the three together, the median, the 90th and 99th percentiles and
// the highest of N passes in microseconds, and the same as key=value lines for the script.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "app/frm_main.hpp"
#include "measure/measuring_tests.hpp"
#include "window/sdl_services.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double Micro(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

struct Spread {
    double Median, P90, P99, Highest;
};

Spread SpreadOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) { return v[static_cast<std::size_t>(q * (v.size() - 1))]; };
    return {at(0.5), at(0.9), at(0.99), v.back()};
}

void Report(const char* key, const char* what, const std::vector<double>& us) {
    const Spread s = SpreadOf(us);
    std::printf("%-36s median %8.1f  p90 %8.1f  p99 %8.1f  highest %8.1f us\n", what, s.Median,
                s.P90, s.P99, s.Highest);
    std::printf("%s_us=%.2f,%.2f,%.2f,%.2f\n", key, s.Median, s.P90, s.P99, s.Highest);
}

int Main(int argc, char** argv) {
    int passes = 3000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--passes" && i + 1 < argc) {
            passes = std::max(10, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: window_costs [--passes N]\n");
            return 2;
        }
    }
    SdlServices services;
    frmMain window(services, services.Width(), services.Height());
    services.ShowSurface();
    window.TextSize = 10;
    for (std::size_t k = 1; k <= frmMain::TestCount; ++k)
        window.OpCount[k] = 100000 * static_cast<std::int32_t>(k);
    std::printf("window %d x %d, SDL video driver %s\n", services.Width(), services.Height(),
                SDL_GetCurrentVideoDriver());

    std::vector<double> panel, present, pump, between;
    for (int pass = 0; pass < passes + 50; ++pass) {
        // A count and the total change on every pass, as during a run.
        window.OpCount[1 + static_cast<std::size_t>(pass) % frmMain::TestCount] += 12345;
        const auto t0 = Clock::now();
        window.DrawResultsPanel();
        const auto t1 = Clock::now();
        services.Present(window.Image());
        const auto t2 = Clock::now();
        services.PumpEvents(window);
        const auto t3 = Clock::now();
        if (pass < 50) continue;  // the first passes fill the caches and the text cache
        panel.push_back(Micro(t1 - t0));
        present.push_back(Micro(t2 - t1));
        pump.push_back(Micro(t3 - t2));
        between.push_back(Micro(t3 - t0));
    }
    std::printf("%d passes\n", passes);
    Report("panel", "DrawResultsPanel", panel);
    Report("present", "Present", present);
    Report("pump", "PumpEvents", pump);
    Report("between", "panel + present + pump", between);

    // The clock and the generator through the same services, in batches timed together, after
    // the calibration that the program's first menu pass makes.
    const float calibration_start = services.ClockFromSystem();
    while (services.ClockFromSystem() - calibration_start < 0.05f) {
    }
    std::printf("clock source %s\n", services.ClockSource());
    constexpr int Batch = 100000;
    std::vector<double> clock_ns, random_ns;
    volatile float clock_sink = 0;
    volatile double random_sink = 0;
    for (int round = 0; round < 15; ++round) {
        auto t0 = Clock::now();
        for (int i = 0; i < Batch; ++i) clock_sink = services.Clock();
        auto t1 = Clock::now();
        clock_ns.push_back(Micro(t1 - t0) * 1000 / Batch);
        t0 = Clock::now();
        for (int i = 0; i < Batch; ++i) {
            random_sink = services.RandomUnit();
            services.Reseed();
        }
        t1 = Clock::now();
        random_ns.push_back(Micro(t1 - t0) * 1000 / Batch);
    }
    (void)clock_sink;  // read once, so that the stores above stay
    (void)random_sink;
    const Spread c = SpreadOf(clock_ns), r = SpreadOf(random_ns);
    std::printf("%-36s median %8.1f ns\n", "Clock", c.Median);
    std::printf("%-36s median %8.1f ns\n", "RandomUnit + Reseed", r.Median);
    std::printf("clock_ns=%.2f\nrandom_reseed_ns=%.2f\n", c.Median, r.Median);
    std::fflush(stdout);
    // As the program ends: at once, without tearing the window down.
    services.EndProgram();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Main(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "window_costs: %s\n", e.what());
        return 1;
    }
}
