// mirdova --bench: whole runs off the screen, a progress line, and the summary of repeated runs.
#include "app/bench.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <sstream>

#include "app/frm_main.hpp"
#include "base/error.hpp"
#include "measure/measuring_tests.hpp"
#include "measure/self_test.hpp"
#include "raster/raster.hpp"
#include "record/record_tables.hpp"
#include "record/run_stats.hpp"
#include "system/program.hpp"
#include "window/offscreen_services.hpp"

namespace {

// A run's slices in whole seconds, and a second more for its start and its end.
constexpr int RunSeconds =
    static_cast<int>(frmMain::TestCount * frmMain::SlicesPerTest * frmMain::SliceSeconds + 0.5) + 1;

// One whole run as START begins it: the click arrives in a menu wait, which ends at its
// deadline; the menu and the panel are drawn once more, then the passes run every test's slices and
// the end of the run, whose box nobody sees and whose record the services keep.
void OneRun(OffscreenServices& services, BenchOptions::Size size, const frmMain*& active) {
    frmMain window(services, size.width, size.height);
    active = &window;
    window.StartUp();
    window.MenuWait();  // the start's delay
    window.BeginRun();
    window.MenuWait();
    window.DrawMenu();
    window.DrawResultsPanel();
    services.Present(window.Image());
    while (window.State != RunState::Menu) window.RunPass();
    active = nullptr;
}

std::string Percent(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", 100 * share);
    return text;
}

// Per size: each test's median rate over the runs, and their spread (highest less lowest over
// the median).
void PrintSummary(std::ostream& out, BenchOptions::Size size, const std::vector<RunRecord>& runs) {
    out << "\n"
        << size.width << "x" << size.height << ": " << runs.size()
        << " runs off the screen; per test the median rate and the spread over the runs\n";
    const std::size_t tests = runs.empty() ? 0 : runs.front().rates.size();
    for (std::size_t k = 0; k < tests; ++k) {
        std::vector<double> rates;
        for (const RunRecord& run : runs) {
            if (k < run.rates.size() && run.rates[k]) rates.push_back(*run.rates[k]);
        }
        const std::optional<double> median = Quantile(rates, 0.5);
        std::string spread = "-";
        if (median && *median > 0) {
            const auto [low, high] = std::minmax_element(rates.begin(), rates.end());
            spread = Percent((*high - *low) / *median);
        }
        char line[128];
        std::snprintf(line, sizeof line, "Test(%zu):  %9s/s  spread %s\n", k + 1,
                      CompactRate(median).c_str(), spread.c_str());
        out << line;
    }
    std::vector<double> totals;
    for (const RunRecord& run : runs) totals.push_back(run.total);
    out << "Total:     median " << static_cast<long long>(*Quantile(totals, 0.5)) << "\n";
    const long busy =
        std::count_if(runs.begin(), runs.end(), [](const RunRecord& r) { return r.Busy(); });
    if (busy > 0) out << busy << " of the runs were busy: their scores are not comparable\n";
}

}  // namespace

bool ParseBenchSize(const std::string& text, BenchOptions::Size& size) {
    int width = 0, height = 0, end = 0;
    if (std::sscanf(text.c_str(), "%6dx%6d%n", &width, &height, &end) != 2 ||
        static_cast<std::size_t>(end) != text.size() ||
        text.find_first_of("+- ") != std::string::npos)
        return false;
    if (width < 1 || height < 1 || width > MaxBenchSide || height > MaxBenchSide) return false;
    size = {width, height};
    return true;
}

int RunBench(const BenchOptions& options, std::ostream& out, std::ostream& err) {
    try {
        if (!options.kernels.empty()) {
            const std::optional<raster::Isa> asked = raster::IsaNamed(options.kernels.c_str());
            if (!asked || !raster::IsaAvailable(*asked)) {
                PrintReport(err, "--kernels " + options.kernels +
                                     (asked ? " asks for a drawing kernel set that this CPU lacks"
                                            : " names no drawing kernel set (" +
                                                  raster::IsaNameList() + ")"));
                return 1;
            }
            raster::UseIsa(*asked);
        } else {
            UseKernelsFromEnvironment();
        }
        // Before the services make their clock.
        UseClockFromEnvironment();
        // A kernel set that draws wrong pictures on this processor would time the wrong work.
        std::ostringstream report;
        if (!SelfTestPasses(raster::ActiveIsa(), &report)) {
            err << report.str();
            PrintReport(err, std::string("the drawing kernel set ") + DrawingKernelsInUse() +
                                 " fails the self-test on this processor; it is not timed "
                                 "(mirdova --self-test tells which sets pass)");
            return 1;
        }
        const std::vector<BenchOptions::Size> sizes =
            options.sizes.empty() ? std::vector<BenchOptions::Size>{ReferenceSize} : options.sizes;

        OffscreenServices services;
        services.selfTest = "passed";
        OffscreenServices::CatchStopSignals();
        const bool progress = isatty(STDERR_FILENO) != 0;
        const int runs = static_cast<int>(sizes.size()) * options.repeat;
        int run_number = 0;
        BenchOptions::Size current{};
        const frmMain* window = nullptr;
        auto last_shown = std::chrono::steady_clock::now() - std::chrono::seconds(1);
        // One line on standard error, written over, when it is a terminal: the size, the run,
        // the test and the time left (a run is its tests' slices).
        services.onPump = [&] {
            const auto now = std::chrono::steady_clock::now();
            if (!progress || now - last_shown < std::chrono::milliseconds(250)) return;
            last_shown = now;
            const int tests = static_cast<int>(frmMain::TestCount);
            const int test =
                window != nullptr ? std::clamp<int>(StateCode(window->State), 1, tests) : 1;
            const int slices_left = (runs - run_number) * tests * frmMain::SlicesPerTest +
                                    (tests - test + 1) * frmMain::SlicesPerTest;
            std::fprintf(stderr, "\r%dx%d  run %d of %d  test %d of %d  about %d s left\x1b[K",
                         current.width, current.height, (run_number - 1) % options.repeat + 1,
                         options.repeat, test, tests,
                         static_cast<int>(slices_left * frmMain::SliceSeconds + 0.5));
        };
        services.beforeRecord = [&] {
            if (progress) std::fputs("\r\x1b[K", stderr);
        };
        out << "mirdova --bench: " << runs << " run" << (runs == 1 ? "" : "s")
            << " off the screen, about " << runs * RunSeconds << " s; drawing kernels "
            << DrawingKernelsInUse() << "\n";
        out.flush();
        for (const BenchOptions::Size size : sizes) {
            std::vector<RunRecord> of_size;
            for (int r = 0; r < options.repeat; ++r) {
                current = size;
                ++run_number;
                const std::size_t before = services.records.size();
                OneRun(services, size, window);
                if (services.records.size() > before) of_size.push_back(services.records.back());
            }
            if (options.repeat > 1) PrintSummary(out, size, of_size);
        }
        if (progress) std::fputs("\r\x1b[K", stderr);
        // A run is kept only by its record: a script must hear of one that was lost (its reason
        // is on standard error already).
        return services.unrecorded == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        PrintReport(err, error.what());
        return 1;
    }
}
