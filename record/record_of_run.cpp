// A finished run's record, its table on standard output and its line in the record of runs.
#include "record/record_of_run.hpp"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "base/error.hpp"
#include "record/machine.hpp"
#include "record/record_tables.hpp"
#include "record/run_stats.hpp"
#include "system/numbers.hpp"
#include "system/program.hpp"

// The record's time is the local time of this call. The processor comes only from the
// /proc/cpuinfo model, not from CPUID, and is left unset when the model is empty. The kernel is
// the uname release and is left unset when uname fails. The counts, total, sizes, seconds and
// slices are copied from the run as they are.
RunRecord RecordOfRun(const RunResult& run, const RunContext& context, const DayClock& clock) {
    RunRecord record;
    record.time = LocalTimeText(std::time(nullptr));
    const VersionNumbers version = AppVersion();
    record.version = IntegerText(version.Major) + "." + IntegerText(version.Minor) + "." +
                     IntegerText(version.Revision);
    record.mode = context.mode;
    record.counts = run.Counts;
    record.total = run.Total;
    record.width = run.Width;
    record.height = run.Height;
    record.resized = run.Resized;
    record.startWidth = run.StartWidth;
    record.startHeight = run.StartHeight;
    record.videoDriver = context.videoDriver;
    if (std::string model = ProcessorModel(ReadSystemText("/proc/cpuinfo")); !model.empty())
        record.processor = model;
    record.logicalProcessors = static_cast<std::int32_t>(sysconf(_SC_NPROCESSORS_ONLN));
    utsname system{};
    if (uname(&system) == 0) record.kernel = system.release;
    record.drawingKernels = DrawingKernelsInUse();
    record.clock = clock.SourceName();
    record.seconds = run.Seconds;
    record.slices = run.SliceCounts;
    record.sliceSeconds = run.SliceSeconds;
    AddSliceStatistics(record, run.SlicesAlike);

    // The conditions are judged from the context's start and end samples, given the system's clock
    // ticks per second. The clock's health is filled in afterwards. A clock that fell back also
    // adds a warning, which is kept with the other warnings.
    RunConditions conditions =
        JudgeConditions(context.start, context.end, static_cast<double>(sysconf(_SC_CLK_TCK)),
                        CpuGovernor(), OnBattery());
    const DayClock::Health& health = clock.Report();
    conditions.clockSource = clock.SourceName();
    conditions.clockAnchors = health.anchors;
    conditions.clockLargestDisagreement = health.largestDisagreement;
    conditions.clockFellBack = health.fellBack;
    if (health.fellBack) conditions.warnings.push_back("the clock fell back to clock_gettime");
    record.conditions = conditions;
    record.machine = context.machine;
    record.selfTest = context.selfTest;
    return record;
}

// The table goes to standard output and is flushed before the append, so it shows even when
// recording fails. False means nothing was recorded. Either no state folder is known, or
// AppendRecord failed and printed its own reason.
bool PrintAndRecord(const RunRecord& record) {
    std::fputs(RunTable(record).c_str(), stdout);
    std::fflush(stdout);
    if (const std::optional<std::string> path = RunsFilePath())
        return AppendRecord(*path, RecordLine(record));
    PrintReport(
        "cannot record the run: no home folder is known (HOME and XDG_STATE_HOME hold no "
        "absolute path)");
    return false;
}
