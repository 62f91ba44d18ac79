// A finished run's record, its table on standard output and its line in the record of runs.
#include "window/record_of_run.hpp"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

#include "base/error.hpp"
#include "probe/machine.hpp"
#include "stats/record_tables.hpp"
#include "stats/run_stats.hpp"
#include "system/numbers.hpp"
#include "system/program.hpp"

double ClockStepAt(double seconds_since_midnight) {
    const float reading = static_cast<float>(seconds_since_midnight);
    return static_cast<double>(std::nextafter(reading, std::numeric_limits<float>::infinity())) -
           static_cast<double>(reading);
}

RunRecord RecordOfRun(const RunResult& run, const RunContext& context, const DayClock& clock) {
    RunRecord record;
    record.Time = LocalTimeText(std::time(nullptr));
    const VersionNumbers version = AppVersion();
    record.Version = IntegerText(version.Major) + "." + IntegerText(version.Minor) + "." +
                     IntegerText(version.Revision);
    record.Revision = BuildRevision();
    record.Series = context.Series;
    record.Mode = context.Mode;
    record.Counts = run.Counts;
    record.Total = run.Total;
    record.Width = run.Width;
    record.Height = run.Height;
    record.Resized = run.Resized;
    record.StartWidth = run.StartWidth;
    record.StartHeight = run.StartHeight;
    record.VideoDriver = context.VideoDriver;
    // The processor stays as the record's default when /proc/cpuinfo yields no model name;
    // likewise the kernel below is set only when uname succeeds.
    if (std::string model = ProcessorModel(ReadSystemText("/proc/cpuinfo")); !model.empty())
        record.Processor = model;
    // sysconf gives -1 when the count cannot be had, and that -1 is stored as it is.
    record.LogicalProcessors = static_cast<std::int32_t>(sysconf(_SC_NPROCESSORS_ONLN));
    utsname system{};
    if (uname(&system) == 0) record.Kernel = system.release;
    record.DrawingKernels = DrawingKernelsInUse();
    record.Clock = clock.SourceName();
    record.Seconds = run.Seconds;
    record.Slices = run.SliceCounts;
    record.SliceSeconds = run.SliceSeconds;
    // A clock made to step back (a test harness's) could give a slice a negative length; no
    // slice lasts less than nothing, and a record that says so would not read back.
    for (auto& test : record.SliceSeconds) {
        for (double& seconds : test) seconds = std::max(0.0, seconds);
    }
    // Run after the clamping above, so the statistics see the same slice lengths that the record
    // holds.
    AddSliceStatistics(record, run.SlicesAlike);

    RunReadings readings;
    readings.Start = context.Start;
    readings.End = context.End;
    // The kernel's clock ticks per second, the unit of the load samples' times.
    readings.TicksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
    readings.Governor = CpuGovernor();
    readings.OnBattery = OnBattery();
    // The time of day at the end of the run picks the clock's step. At noon, 43200 s lies in
    // [32768, 65536), where a float's spacing is 2^-8, so the step is 0.00390625 s.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    readings.Overruns =
        SliceOverruns(run.SliceCounts, run.SliceSeconds, run.SliceLength,
                      ClockStepAt(local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec));
    // Conditions are judged from the readings first; the clock's fields and its warning are added
    // after, so JudgeConditions never sees them.
    RunConditions conditions = JudgeConditions(readings);
    const DayClock::Health& health = clock.Report();
    conditions.ClockSource = clock.SourceName();
    conditions.KernelClockSource = KernelClockSource();
    conditions.ClockAnchors = health.Anchors;
    conditions.ClockLargestDisagreement = health.LargestDisagreement;
    conditions.ClockFellBack = health.FellBack;
    // Said as a warning beside the flag, so that a reader of the warnings alone still learns of
    // it.
    if (health.FellBack) conditions.Warnings.push_back("the clock fell back to clock_gettime");
    record.Conditions = conditions;
    record.Machine = context.Machine;
    record.SelfTest = context.SelfTest;
    return record;
}

bool PrintAndRecord(const RunRecord& record) {
    // The table is printed and flushed before the append, so it reaches standard output even when
    // the record cannot be written; the result is AppendRecord's.
    std::fputs(RunTable(record).c_str(), stdout);
    std::fflush(stdout);
    if (const std::optional<std::string> path = RunsFilePath())
        return AppendRecord(*path, RecordLine(record));
    PrintReport(
        "cannot record the run: no home folder is known (HOME and XDG_STATE_HOME hold no "
        "absolute path)");
    return false;
}
