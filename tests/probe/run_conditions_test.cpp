// The machine's load read from its files, and the verdict on a run's conditions.
#include "probe/run_conditions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record/run_record.hpp"
#include "support/temp_folder.hpp"

namespace {

TEST(RunConditions, TheMachinesFiles) {
    const auto times = ParseProcStat(
        "cpu  100 20 30 4000 50 6 7 8 0 0\ncpu0 50 10 15 2000 25 3 3 4 0 0\nintr 1\n");
    ASSERT_TRUE(times.has_value());
    EXPECT_EQ(times->Busy, 100u + 20 + 30 + 6 + 7);
    EXPECT_EQ(times->Steal, 8u);
    EXPECT_EQ(times->Iowait, 50u);
    EXPECT_EQ(times->All, 100u + 20 + 30 + 4000 + 50 + 6 + 7 + 8);
    EXPECT_FALSE(ParseProcStat("intr 1\n").has_value());
    EXPECT_DOUBLE_EQ(*ParseLoadAverage("0.52 0.58 0.59 1/123 4567\n"), 0.52);
    EXPECT_DOUBLE_EQ(*ParsePressureTotal("some avg10=1.00 avg60=0.50 avg300=0.10 total=123456\n"
                                         "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n"),
                     123456);
    EXPECT_FALSE(ParsePressureTotal("").has_value());

    // cpu.stat of cgroup v2 (microseconds) and of v1 (nanoseconds); the root's has no quota.
    const auto v2 = ParseCpuStat(
        "usage_usec 990\nuser_usec 600\nsystem_usec 390\nnr_periods 40\nnr_throttled 3\n"
        "throttled_usec 150000\n");
    ASSERT_TRUE(v2.has_value());
    EXPECT_EQ(v2->Periods, 3);
    EXPECT_DOUBLE_EQ(v2->Seconds, 0.15);
    const auto v1 = ParseCpuStat("nr_periods 10\nnr_throttled 2\nthrottled_time 5000000\n");
    ASSERT_TRUE(v1.has_value());
    EXPECT_EQ(v1->Periods, 2);
    EXPECT_DOUBLE_EQ(v1->Seconds, 0.005);
    EXPECT_FALSE(ParseCpuStat("usage_usec 990\nuser_usec 600\n").has_value());

    // The process's cgroup and its ancestors, v2 and v1; other controllers and odd paths not.
    EXPECT_EQ(CpuStatPaths("0::/user.slice/run.scope\n", "/cg"),
              (std::vector<std::string>{"/cg/user.slice/run.scope/cpu.stat",
                                        "/cg/user.slice/cpu.stat", "/cg/cpu.stat"}));
    EXPECT_EQ(CpuStatPaths("0::/\n", "/cg"), std::vector<std::string>{"/cg/cpu.stat"});
    EXPECT_EQ(
        CpuStatPaths("5:memory:/docker/ab\n4:cpu,cpuacct:/docker/ab\n", "/cg"),
        (std::vector<std::string>{"/cg/cpu,cpuacct/docker/ab/cpu.stat",
                                  "/cg/cpu,cpuacct/docker/cpu.stat", "/cg/cpu,cpuacct/cpu.stat"}));
    EXPECT_TRUE(CpuStatPaths("0::/../../etc\nnonsense\n", "/cg").empty());

    // Read from files, summed over the cgroups that say anything.
    const TempFolder folder("run_conditions_test");
    WriteAll(folder.Path("leaf.stat"), "nr_periods 9\nnr_throttled 4\nthrottled_usec 20\n");
    WriteAll(folder.Path("parent.stat"), "nr_periods 9\nnr_throttled 1\nthrottled_usec 10\n");
    const auto read = ReadThrottling(
        {folder.Path("leaf.stat"), folder.Path("parent.stat"), folder.Path("missing.stat")});
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->Periods, 5);
    EXPECT_FALSE(ReadThrottling({folder.Path("missing.stat")}).has_value());

    EXPECT_EQ(KernelClockSource(folder.Path("missing")), std::nullopt);
    WriteAll(folder.Path("clocksource"), "kvm-clock\n");
    EXPECT_EQ(KernelClockSource(folder.Path("clocksource")), "kvm-clock");
    // The reference loop takes some time, and less than a second.
    for (const double reference : {ReferenceLoopSeconds(), MemoryReferenceSeconds()}) {
        EXPECT_GT(reference, 0);
        EXPECT_LT(reference, 1);
    }
}

// A two-second run on a machine of 100 ticks a second, alone unless a case says otherwise.
RunReadings QuietReadings() {
    RunReadings r;
    r.Start.Wall = 10;
    r.End.Wall = 12;
    r.Start.OwnCpu = 1;
    r.End.OwnCpu = 2.99;
    r.Start.Cpu = CpuTimes{1000, 0, 10000, 0};
    r.End.Cpu = CpuTimes{1200, 0, 10400, 0};
    r.Start.Load = 0.1;
    r.End.Load = 1.5;
    r.Start.Reference = 0.001;
    r.End.Reference = 0.00102;
    r.Start.MemoryReference = 0.00012;
    r.End.MemoryReference = 0.000135;
    r.Overruns = 0;
    r.TicksPerSecond = 100;
    return r;
}

TEST(RunConditions, TheVerdictAndItsCauses) {
    const struct {
        const char* Name;
        std::function<void(RunReadings&)> Change;
        const char* Verdict;
        const char* Line;
    } cases[] = {
        {"alone", [](RunReadings&) {}, "quiet", "conditions: quiet"},
        {"beside a spinning program",
         [](RunReadings& r) {
             r.End.Cpu = CpuTimes{1386, 0, 10400, 0};
         },
         "busy",
         "conditions: busy: other programs used 93 % of a CPU during the run; scores are not "
         "comparable"},
        {"a hypervisor taking time",
         [](RunReadings& r) {
             r.End.Cpu = CpuTimes{1199, 40, 10400, 0};
         },
         "busy",
         "conditions: busy: the hypervisor took 10 % of the machine's time; scores are not "
         "comparable"},
        // The run itself had a processor half its time, and nobody else was busy: stopped, or
        // held back by a quota the machine's own counts do not show.
        {"half its time",
         [](RunReadings& r) {
             r.End.OwnCpu = 2;
             r.End.Cpu->Busy = 1100;
         },
         "busy",
         "conditions: busy: this run had the processor 50 % of its time; scores are not "
         "comparable"},
        {"its quota throttled it",
         [](RunReadings& r) {
             r.Start.Throttled = Throttling{7, 1.0};
             r.End.Throttled = Throttling{10, 1.25};
         },
         "busy",
         "conditions: busy: it was throttled by its CPU quota (3 times, 0.25 s in all); scores "
         "are not comparable"},
        {"throttled never",
         [](RunReadings& r) {
             r.Start.Throttled = Throttling{7, 1.0};
             r.End.Throttled = Throttling{7, 1.0};
         },
         "quiet", "conditions: quiet"},
        {"slices overran", [](RunReadings& r) { r.Overruns = 11; }, "busy",
         "conditions: busy: 11 slices overran their deadlines: the program was stopped or kept "
         "from "
         "a CPU; scores are not comparable"},
        {"the machine slowed down", [](RunReadings& r) { r.End.Reference = 0.00125; }, "busy",
         "conditions: busy: the machine's own speed changed during the run: a reference loop "
         "took 25 % longer at the end than at START; scores are not comparable"},
        // Memory or the last-level cache shared with another machine: the arithmetic does not
        // see it.
        {"the memory slowed down", [](RunReadings& r) { r.End.MemoryReference = 0.00018; }, "busy",
         "conditions: busy: the machine's own speed changed during the run: a reference loop over "
         "memory took 50 % longer at the end than at START; scores are not comparable"},
        {"within the reference loop's noise", [](RunReadings& r) { r.End.Reference = 0.00093; },
         "quiet", "conditions: quiet"},
        {"on battery, powersave",
         [](RunReadings& r) {
             r.OnBattery = true;
             r.Governor = "powersave";
         },
         "quiet", "conditions: quiet; on battery; CPU governor powersave"},
        // Without the machine's processor time the others' use of it is not known.
        {"no /proc/stat", [](RunReadings& r) { r.End.Cpu.reset(); }, "unknown",
         "conditions: unknown: not measured: the machine's processor time (/proc/stat); scores "
         "are not comparable"},
        // A clock that went back gives no length of the run: nothing is measured.
        {"no length", [](RunReadings& r) { r.End.Wall = 9; }, "unknown",
         "conditions: unknown: not measured: the run's own share of a CPU; scores are not "
         "comparable"},
        // A cause seen is enough for busy, whatever was not measured.
        {"busy and partly unmeasured",
         [](RunReadings& r) {
             r.End.Cpu.reset();
             r.Overruns = 1;
         },
         "busy",
         "conditions: busy: 1 slice overran its deadline: the program was stopped or kept from a "
         "CPU; scores are not comparable"},
    };
    for (const auto& c : cases) {
        RunReadings readings = QuietReadings();
        c.Change(readings);
        const RunConditions conditions = JudgeConditions(readings);
        EXPECT_EQ(conditions.Verdict, c.Verdict) << c.Name;
        EXPECT_EQ(ConditionsLine(conditions), c.Line) << c.Name;
        EXPECT_EQ(conditions.LoadEnd, 1.5) << c.Name;
    }
    const RunConditions quiet = JudgeConditions(QuietReadings());
    EXPECT_DOUBLE_EQ(*quiet.OwnCpu, 0.995);
    EXPECT_NEAR(*quiet.OthersCpu, 0.005, 1e-12);
    EXPECT_EQ(quiet.Overruns, 0);
    EXPECT_DOUBLE_EQ(*quiet.ReferenceEnd, 0.00102);
}

// Each threshold of the verdict with a case just inside it and one just past it.
TEST(RunConditions, EachThresholdFromBothSides) {
    const struct {
        const char* Name;
        std::function<void(RunReadings&)> Change;
        const char* Verdict;
    } cases[] = {
        {"others 24 %", [](RunReadings& r) { r.End.Cpu->Busy = 1247; }, "quiet"},
        {"others 26 %", [](RunReadings& r) { r.End.Cpu->Busy = 1251; }, "busy"},
        {"steal 4.75 %", [](RunReadings& r) { r.End.Cpu->Steal = 19; }, "quiet"},
        {"steal 5.25 %", [](RunReadings& r) { r.End.Cpu->Steal = 21; }, "busy"},
        {"waiting 9.5 %",
         [](RunReadings& r) {
             r.Start.Pressure = 0;
             r.End.Pressure = 190000;
         },
         "quiet"},
        {"waiting 10.5 %",
         [](RunReadings& r) {
             r.Start.Pressure = 0;
             r.End.Pressure = 210000;
         },
         "busy"},
        {"own 96 %", [](RunReadings& r) { r.End.OwnCpu = 2.92; }, "quiet"},
        {"own 94 %", [](RunReadings& r) { r.End.OwnCpu = 2.88; }, "busy"},
        {"reference 9 % longer", [](RunReadings& r) { r.End.Reference = 0.00109; }, "quiet"},
        {"reference 11 % longer", [](RunReadings& r) { r.End.Reference = 0.00111; }, "busy"},
        {"memory 22.5 % longer", [](RunReadings& r) { r.End.MemoryReference = 0.000147; }, "quiet"},
        {"memory 27.5 % longer", [](RunReadings& r) { r.End.MemoryReference = 0.000153; }, "busy"},
    };
    for (const auto& c : cases) {
        RunReadings readings = QuietReadings();
        c.Change(readings);
        EXPECT_EQ(JudgeConditions(readings).Verdict, c.Verdict) << c.Name;
    }
}

TEST(RunConditions, SlicesThatOverranTheirDeadline) {
    // 20 slices of 0.1 s and a step of 1/128 s; an operation of 1 ms.
    const double step = 1.0 / 128;
    const std::vector<std::int32_t> counts(20, 100);
    std::vector<double> seconds(20, 0.1 + step);
    // The longest a slice may last: 0.1 s, two steps, 10 ms and two operations.
    const double longest = 0.1 + 2 * step + OverrunAllowance + 0.002;
    seconds[3] = longest - 0.0005;
    EXPECT_EQ(SliceOverruns({counts}, {seconds}, 0.1, step), 0);
    seconds[3] = longest + 0.0005;
    seconds[7] = 0.15;  // a pause of 50 ms
    EXPECT_EQ(SliceOverruns({counts}, {seconds}, 0.1, step), 2);
    // A test whose one operation takes 0.2 s overruns every slice by its nature, not by a pause.
    const std::vector<std::int32_t> slow(20, 1);
    EXPECT_EQ(SliceOverruns({slow}, {std::vector<double>(20, 0.3)}, 0.1, step), 0);
}

}  // namespace
