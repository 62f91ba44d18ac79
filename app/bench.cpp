// mirdova --bench: whole runs off the screen, a progress line, and the summary of repeated runs.
#include "app/bench.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <random>
#include <sstream>

#include "app/frm_main.hpp"
#include "base/error.hpp"
#include "measure/measuring_tests.hpp"
#include "measure/self_test.hpp"
#include "raster/raster.hpp"
#include "stats/record_tables.hpp"
#include "stats/run_groups.hpp"
#include "stats/run_stats.hpp"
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
    frmMain window(services, size.Width, size.Height);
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

// Each test's measured rates over the runs.
std::vector<std::vector<double>> RatesByTest(const std::vector<RunRecord>& runs) {
    std::vector<std::vector<double>> rates;
    for (const RunRecord& run : runs) {
        for (std::size_t k = 0; k < run.Counts.size(); ++k) {
            if (rates.size() <= k) rates.resize(k + 1);
            if (const std::optional<double> rate = MeasuredRate(run, k)) rates[k].push_back(*rate);
        }
    }
    return rates;
}

// Per size: each test's median rate over the runs, their spread (highest less lowest over the
// median) and how well the runs know its mean (the standard error over the mean).
void PrintSummary(std::ostream& out, BenchOptions::Size size, const std::vector<RunRecord>& runs,
                  const BenchOptions& options, const std::string& series) {
    out << "\n"
        << size.Width << "x" << size.Height << ": " << runs.size()
        << " runs off the screen (series " << series
        << "); per test the median rate, the spread over the runs and the standard error of the "
           "mean\n";
    const std::vector<std::vector<double>> rates = RatesByTest(runs);
    for (std::size_t k = 0; k < rates.size(); ++k) {
        const std::optional<double> median = Quantile(rates[k], 0.5);
        std::string spread = "-", error = "-";
        if (median && *median > 0) {
            const auto [low, high] = std::minmax_element(rates[k].begin(), rates[k].end());
            spread = Percent((*high - *low) / *median);
        }
        if (const std::optional<double> e = RelativeStandardError(rates[k])) error = Percent(*e);
        char line[160];
        std::snprintf(line, sizeof line, "Test(%zu):  %9s/s  spread %s  error %s\n", k + 1,
                      CompactRate(median).c_str(), spread.c_str(), error.c_str());
        out << line;
    }
    std::vector<double> totals;
    for (const RunRecord& run : runs) totals.push_back(run.Total);
    out << "Total:     median " << static_cast<long long>(*Quantile(totals, 0.5)) << "\n";
    const long busy =
        std::count_if(runs.begin(), runs.end(), [](const RunRecord& r) { return !r.Quiet(); });
    if (busy > 0)
        out << busy << " of the runs were busy or unknown: the series is not comparable\n";
    if (options.UntilSteady) {
        const auto worst = LeastKnown(runs);
        if (worst && worst->Error <= SteadyTarget) {
            out << "steady: every test's mean rate is known to within " << Percent(SteadyTarget)
                << " (the least known, test " << worst->Test + 1 << ", to " << Percent(worst->Error)
                << ") after " << runs.size() << " runs\n";
        } else {
            out << "not steady after " << runs.size() << " runs: test "
                << (worst ? worst->Test + 1 : 1) << "'s mean rate is known only to "
                << (worst ? Percent(worst->Error) : std::string("-")) << ", not within "
                << Percent(SteadyTarget) << "; the machine's runs vary too much to say more\n";
        }
    }
    out << "compare with: mirdova --compare series:" << series << " ...\n";
}

// A name for the runs of one size of one invocation, that other invocations' runs do not share:
// from the time, the process and the kernel's random numbers.
std::string NewSeriesName() {
    std::uint64_t seed =
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    seed ^= static_cast<std::uint64_t>(getpid()) << 32;
    try {
        std::random_device device;
        seed ^= static_cast<std::uint64_t>(device()) << 16;
    } catch (const std::exception&) {
        // No kernel random numbers: the time and the process suffice.
    }
    seed = (seed ^ (seed >> 30)) * 0xBF58476D1CE4E5B9ull;
    seed = (seed ^ (seed >> 27)) * 0x94D049BB133111EBull;
    seed ^= seed >> 31;
    char name[17];
    std::snprintf(name, sizeof name, "%08llx",
                  static_cast<unsigned long long>(seed & 0xFFFFFFFFull));
    return name;
}

}  // namespace

std::optional<LeastKnownRate> LeastKnown(const std::vector<RunRecord>& runs) {
    std::optional<LeastKnownRate> worst;
    const std::vector<std::vector<double>> rates = RatesByTest(runs);
    for (std::size_t k = 0; k < rates.size(); ++k) {
        const std::optional<double> error = RelativeStandardError(rates[k]);
        if (!error) return std::nullopt;
        if (!worst || *error > worst->Error) worst = LeastKnownRate{k, *error};
    }
    return worst;
}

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
        if (!options.Kernels.empty()) {
            const std::optional<raster::Isa> asked = raster::IsaNamed(options.Kernels.c_str());
            if (!asked || !raster::IsaAvailable(*asked)) {
                PrintReport(err, "--kernels " + options.Kernels +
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
            options.Sizes.empty() ? std::vector<BenchOptions::Size>{ReferenceSize} : options.Sizes;

        OffscreenServices services;
        services.SelfTest = "passed";
        OffscreenServices::CatchStopSignals();
        const bool progress = isatty(STDERR_FILENO) != 0;
        const int runs = static_cast<int>(sizes.size()) * options.Repeat;
        int run_number = 0;
        BenchOptions::Size current{};
        const frmMain* window = nullptr;
        auto last_shown = std::chrono::steady_clock::now() - std::chrono::seconds(1);
        // One line on standard error, written over, when it is a terminal: the size, the run,
        // the test and the time left (a run is its tests' slices).
        services.OnPump = [&] {
            const auto now = std::chrono::steady_clock::now();
            if (!progress || now - last_shown < std::chrono::milliseconds(250)) return;
            last_shown = now;
            const int tests = static_cast<int>(frmMain::TestCount);
            const int test =
                window != nullptr ? std::clamp<int>(StateCode(window->State), 1, tests) : 1;
            const int slices_left = (runs - run_number) * tests * frmMain::SlicesPerTest +
                                    (tests - test + 1) * frmMain::SlicesPerTest;
            std::fprintf(stderr, "\r%dx%d  run %d of %d  test %d of %d  about %d s left\x1b[K",
                         current.Width, current.Height, (run_number - 1) % options.Repeat + 1,
                         options.Repeat, test, tests,
                         static_cast<int>(slices_left * frmMain::SliceSeconds + 0.5));
        };
        services.BeforeRecord = [&] {
            if (progress) std::fputs("\r\x1b[K", stderr);
        };
        if (options.UntilSteady) {
            out << "mirdova --bench: runs off the screen until every test's rate is known to "
                << Percent(SteadyTarget) << ", " << MinSteadyRuns << " to " << options.Repeat
                << " at each size (about " << RunSeconds << " s each); drawing kernels "
                << DrawingKernelsInUse() << "\n";
        } else {
            out << "mirdova --bench: " << runs << " run" << (runs == 1 ? "" : "s")
                << " off the screen, about " << runs * RunSeconds << " s; drawing kernels "
                << DrawingKernelsInUse() << "\n";
        }
        out.flush();
        for (const BenchOptions::Size size : sizes) {
            std::vector<RunRecord> of_size;
            const std::string series = NewSeriesName();
            services.Series = series;
            for (int r = 0; r < options.Repeat; ++r) {
                current = size;
                ++run_number;
                const std::size_t before = services.Records.size();
                OneRun(services, size, window);
                if (services.Records.size() > before) of_size.push_back(services.Records.back());
                if (options.UntilSteady && static_cast<int>(of_size.size()) >= MinSteadyRuns) {
                    const auto worst = LeastKnown(of_size);
                    if (worst && worst->Error <= SteadyTarget) break;
                }
            }
            if (options.Repeat > 1) PrintSummary(out, size, of_size, options, series);
        }
        if (progress) std::fputs("\r\x1b[K", stderr);
        // A run is kept only by its record: a script must hear of one that was lost (its reason
        // is on standard error already).
        return services.Unrecorded == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        PrintReport(err, error.what());
        return 1;
    }
}
