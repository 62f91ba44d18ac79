// The statistics of a run's slices, the verdict on its conditions, and the machine's description.
#include "record/run_stats.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "record/machine.hpp"
#include "record/record_tables.hpp"
#include "record/run_conditions.hpp"
#include "record/run_record.hpp"

namespace {

TEST(RunStats, QuantilesAndTheSpreadOfHandMadeSlices) {
    EXPECT_EQ(Quantile({}, 0.5), std::nullopt);
    EXPECT_DOUBLE_EQ(*Quantile({4, 1, 3, 2}, 0.5), 2.5);
    EXPECT_DOUBLE_EQ(*Quantile({4, 1, 3, 2}, 0.25), 1.75);
    EXPECT_DOUBLE_EQ(*Quantile({7}, 0.75), 7);

    // Twenty slices of a tenth of a second each, so a slice of 1000 counts is a rate of 10000 per
    // second.
    const std::vector<double> tenth(20, 0.1);
    // Each case gives the expected relative spread, (third quartile − first quartile) / median of
    // the per-slice rates, or none where no spread can be formed.
    const struct {
        const char* name;
        std::vector<std::int32_t> counts;
        std::vector<double> seconds;
        std::optional<double> spread;
    } cases[] = {
        {"identical slices", std::vector<std::int32_t>(20, 1000), tenth, 0.0},
        // One slice cut short (the first, whose deadline the menu left) moves the quartiles
        // hardly at all.
        {"one outlier slice",
         [] {
             // Only one of twenty slices falls, and the quartile positions 4.75 and 14.25 of the
             // sorted rates still land on 10000, so the spread stays exactly 0.
             std::vector<std::int32_t> c(20, 1000);
             c[0] = 3;
             return c;
         }(),
         tenth, 0.0},
        // Rates 100, 110, ..., 290 per 0.1 s: quartiles 147.5 and 242.5 (x10), median 195 (x10).
        {"spread rates",
         [] {
             std::vector<std::int32_t> c;
             // Slice i counts 100 + 10i, so the sorted rates step by 100 per second and
             // interpolation gives 1475, 1950 and 2425 per second.
             for (int i = 0; i < 20; ++i) c.push_back(100 + 10 * i);
             return c;
         }(),
         tenth, (242.5 - 147.5) / 195},
        {"a test that counted nothing", std::vector<std::int32_t>(20, 0), tenth, std::nullopt},
        {"a missing test", {}, {}, std::nullopt},
        {"slices of no length", {5, 5, 5, 5}, {0, 0, 0, 0}, std::nullopt},
    };
    // A test that counted nothing has a median of 0, a missing test has no slices, and slices of
    // no length have no rate; each of these must give no spread rather than a number.
    for (const auto& c : cases) {
        const std::optional<double> spread = RelativeSpread(c.counts, c.seconds);
        ASSERT_EQ(spread.has_value(), c.spread.has_value()) << c.name;
        if (spread) {
            EXPECT_NEAR(*spread, *c.spread, 1e-12) << c.name;
        }
    }
    // A spread of exactly 0.05 is unflagged, just above 0.05 earns "?", just above 0.10 earns "!",
    // and an unknown spread is unflagged.
    EXPECT_EQ(SpreadFlag(0.05), "");
    EXPECT_EQ(SpreadFlag(0.0501), "?");
    EXPECT_EQ(SpreadFlag(0.1001), "!");
    EXPECT_EQ(SpreadFlag(std::nullopt), "");
}

TEST(RunStats, TheRatioOfTwoRunsAndItsInterval) {
    const std::vector<double> tenth(20, 0.1);
    std::vector<std::int32_t> a, noisy;
    for (int i = 0; i < 20; ++i) {
        // Series a cycles through 1000 to 1040, about 4 % apart; noisy alternates 700 and 1300,
        // the same mean rate with far more scatter.
        a.push_back(1000 + (i % 5) * 10);
        noisy.push_back(1000 + (i % 2 ? 300 : -300));
    }
    std::vector<std::int32_t> twice;
    for (std::int32_t c : a) twice.push_back(2 * c);

    // Comparing a series with itself must collapse the interval to exactly 1 at both ends.
    const auto same = CompareRates(a, tenth, a, tenth);
    ASSERT_TRUE(same.has_value());
    EXPECT_DOUBLE_EQ(same->ratio, 1.0);
    EXPECT_DOUBLE_EQ(same->low, 1.0);
    EXPECT_DOUBLE_EQ(same->high, 1.0);
    EXPECT_STREQ(RatioWord(*same), "within noise");

    // The ratio is the second series' rate over the first's, so doubled counts in the second
    // argument read as 2 and "faster".
    const auto faster = CompareRates(a, tenth, twice, tenth);
    ASSERT_TRUE(faster.has_value());
    EXPECT_DOUBLE_EQ(faster->ratio, 2.0);
    EXPECT_STREQ(RatioWord(*faster), "faster");
    const auto slower = CompareRates(twice, tenth, a, tenth);
    EXPECT_STREQ(RatioWord(*slower), "slower");

    // Slices 30 % apart around the same rate: a wide interval that holds 1.
    const auto noise = CompareRates(a, tenth, noisy, tenth);
    // An interval that holds 1 is reported as within noise whatever the point ratio is.
    ASSERT_TRUE(noise.has_value());
    EXPECT_LT(noise->low, 1.0);
    EXPECT_GT(noise->high, 1.0);
    EXPECT_STREQ(RatioWord(*noise), "within noise");
    // The same records give the same interval.
    EXPECT_DOUBLE_EQ(CompareRates(a, tenth, noisy, tenth)->low, noise->low);

    // Slower in the seconds instead of the counts: the same ratio.
    EXPECT_DOUBLE_EQ(CompareRates(a, std::vector<double>(20, 0.2), a, tenth)->ratio, 2.0);
    // A first series with a rate of 0, or with no slices at all, gives no comparison.
    EXPECT_FALSE(CompareRates(std::vector<std::int32_t>(20, 0), tenth, a, tenth).has_value());
    EXPECT_FALSE(CompareRates({}, {}, a, tenth).has_value());
}

TEST(RunStats, EachTestsSecondsRateAndSpreadGoIntoTheRecord) {
    RunRecord record;
    record.slices = {std::vector<std::int32_t>(20, 100), std::vector<std::int32_t>(20, 50)};
    record.sliceSeconds = {std::vector<double>(20, 0.125), std::vector<double>(20, 0.1)};
    // The flags choose which tests get a spread, so the second test's is withheld. Each rate is
    // total counts over total seconds: 2000 / 2.5 = 800 and 1000 / 2 = 500.
    AddSliceStatistics(record, {true, false});
    ASSERT_EQ(record.rates.size(), 2u);
    EXPECT_DOUBLE_EQ(*record.testSeconds[0], 2.5);
    EXPECT_DOUBLE_EQ(*record.rates[0], 800);
    EXPECT_DOUBLE_EQ(*record.rates[1], 500);
    EXPECT_DOUBLE_EQ(*record.spread[0], 0);
    EXPECT_FALSE(record.spread[1].has_value());  // its slices draw unlike each other
    // CompactRate keeps three significant digits and scales by k, M and G, so 51234 becomes 51.2k
    // and 1234567890 becomes 1.23G; an unknown rate prints as "-".
    EXPECT_EQ(CompactRate(800), "800");
    EXPECT_EQ(CompactRate(51234), "51.2k");
    EXPECT_EQ(CompactRate(28912345), "28.9M");
    EXPECT_EQ(CompactRate(1234567890), "1.23G");
    EXPECT_EQ(CompactRate(std::nullopt), "-");
}

TEST(RunConditions, TheMachinesFilesAndTheVerdict) {
    // Only the aggregate cpu line is read. busy sums fields 1, 2, 3, 6 and 7, steal is field 8,
    // and all sums the first eight fields, leaving out the last two; text with no cpu line gives
    // nothing.
    const auto times = ParseProcStat(
        "cpu  100 20 30 4000 50 6 7 8 0 0\ncpu0 50 10 15 2000 25 3 3 4 0 0\nintr 1\n");
    ASSERT_TRUE(times.has_value());
    EXPECT_EQ(times->busy, 100u + 20 + 30 + 6 + 7);
    EXPECT_EQ(times->steal, 8u);
    EXPECT_EQ(times->all, 100u + 20 + 30 + 4000 + 50 + 6 + 7 + 8);
    EXPECT_FALSE(ParseProcStat("intr 1\n").has_value());
    // The load average is the first field, the pressure total comes from the "some" line, and
    // empty text gives nothing.
    EXPECT_DOUBLE_EQ(*ParseLoadAverage("0.52 0.58 0.59 1/123 4567\n"), 0.52);
    EXPECT_DOUBLE_EQ(*ParsePressureTotal("some avg10=1.00 avg60=0.50 avg300=0.10 total=123456\n"
                                         "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n"),
                     123456);
    EXPECT_FALSE(ParsePressureTotal("").has_value());

    // A two-second run of 100 ticks a second: the program had 2 s of processor time.
    LoadSample start, end;
    start.wall = 10;
    end.wall = 12;
    start.ownCpu = 1;
    end.ownCpu = 3;
    start.cpu = CpuTimes{1000, 0, 10000};
    start.load = 0.1;
    end.load = 1.5;
    // "alone" adds 205 busy ticks, 2.05 s, of which 0.05 s over 2 s (2.5 %) belong to others, so
    // it is quiet. The spinning case has (3.86 − 2) / 2 = 93 %, so it is busy. The hypervisor
    // steals 40 of 400 ticks, 10 %, so it is busy too.
    const struct {
        const char* name;
        CpuTimes end;
        std::optional<bool> battery;
        std::optional<std::string> governor;
        const char* verdict;
        const char* line;
    } cases[] = {
        {"alone", {1205, 0, 10400}, false, "performance", "quiet", "conditions: quiet"},
        {"beside a spinning program",
         {1386, 0, 10400},
         std::nullopt,
         std::nullopt,
         "busy",
         "conditions: busy: other programs used 93 % of a CPU during the run; scores are not "
         "comparable"},
        {"a hypervisor taking time",
         {1200, 40, 10400},
         std::nullopt,
         std::nullopt,
         "busy",
         "conditions: busy: the hypervisor took 10 % of the machine's time; scores are not "
         "comparable"},
        {"on battery, powersave",
         {1200, 0, 10400},
         true,
         "powersave",
         "quiet",
         "conditions: quiet; on battery; CPU governor powersave"},
    };
    for (const auto& c : cases) {
        end.cpu = c.end;
        // The 100 is the tick rate that turns tick differences into seconds in the traces above.
        const RunConditions conditions = JudgeConditions(start, end, 100, c.governor, c.battery);
        EXPECT_EQ(conditions.verdict, c.verdict) << c.name;
        EXPECT_EQ(ConditionsLine(conditions), c.line) << c.name;
        // loadEnd is the end sample's load whatever the verdict.
        EXPECT_EQ(conditions.loadEnd, 1.5);
    }
    // Without end CPU times the others' share is unknown, and unknown is judged quiet rather than
    // busy.
    end.cpu.reset();
    const RunConditions unknown = JudgeConditions(start, end, 100, std::nullopt, std::nullopt);
    EXPECT_FALSE(unknown.othersCpu.has_value());
    EXPECT_EQ(unknown.verdict, "quiet");
}

TEST(Machine, TheDescriptionsParts) {
    const char* cpuinfo =
        "processor\t: 0\nphysical id\t: 0\ncore id\t\t: 0\n\n"
        "processor\t: 1\nphysical id\t: 0\ncore id\t\t: 0\n\n"
        "processor\t: 2\nphysical id\t: 0\ncore id\t\t: 1\n\n"
        "processor\t: 3\nphysical id\t: 1\ncore id\t\t: 0\n";
    // Threads count processor entries. Cores count distinct (physical id, core id) pairs, here
    // (0,0), (0,1) and (1,0). Without those ids the core count is unknown.
    EXPECT_EQ(CpuinfoThreads(cpuinfo), 4);
    EXPECT_EQ(CpuinfoCores(cpuinfo), 3);
    EXPECT_EQ(CpuinfoCores("processor : 0\n"), std::nullopt);
    // K and M scale by 1024 and 1024², a bare number is bytes, and text that is not a number gives
    // nothing.
    EXPECT_EQ(CacheSizeBytes("1024K\n"), 1 << 20);
    EXPECT_EQ(CacheSizeBytes("32M"), 32 << 20);
    EXPECT_EQ(CacheSizeBytes("512"), 512);
    EXPECT_EQ(CacheSizeBytes("lots"), std::nullopt);
    // Only the MemTotal line counts, and its kB are taken as 1024 bytes.
    EXPECT_EQ(MemoryBytes("MemTotal:       24590452 kB\nMemFree: 1 kB\n"), 24590452LL * 1024);
    // PRETTY_NAME is used with its quotes removed; without it the name is unknown.
    EXPECT_EQ(OsReleaseName("NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
              "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(OsReleaseName("NAME=x\n"), std::nullopt);
    // Known hypervisor vendor strings map to short names, and an unknown one passes through
    // unchanged.
    EXPECT_EQ(HypervisorName("KVMKVMKVM"), "kvm");
    EXPECT_EQ(HypervisorName("Microsoft Hv"), "microsoft");
    EXPECT_EQ(HypervisorName("NewVisor"), "NewVisor");
    // This machine's own description has at least its processors and memory.
    const MachineDescription here = DescribeMachine();
    EXPECT_TRUE(here.threads.has_value());
    EXPECT_TRUE(here.memoryBytes.has_value());
    EXPECT_TRUE(here.compiler.has_value());
}

}  // namespace
