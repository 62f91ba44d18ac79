// The record of finished runs: one JSON line per run in runs.jsonl, written and read through
// nlohmann-json, appended with one write under an advisory lock.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the machine was doing while a run ran, and the program's verdict on it.
struct RunConditions {
    // "quiet", "busy", or "unknown" where the measures that could tell were not to be had.
    std::string Verdict;
    // Why the run was busy, in words; and other things that move a score ("on battery").
    std::vector<std::string> Causes;
    std::vector<std::string> Warnings;
    // The run itself: the share of its real time in which it had a processor, the slices that
    // lasted far longer than the clock lets a slice last, and its cgroup's CPU quota holding it
    // back (the periods in which it was throttled, and for how long in all).
    std::optional<double> OwnCpu;
    std::optional<std::int32_t> Overruns;
    std::optional<std::int64_t> ThrottledPeriods;
    std::optional<double> ThrottledSeconds;
    // The machine's own speed at START and at the run's end: the seconds that a fixed reference
    // loop of arithmetic took, and one of scattered updates of memory.
    std::optional<double> ReferenceStart;
    std::optional<double> ReferenceEnd;
    std::optional<double> MemoryReferenceStart;
    std::optional<double> MemoryReferenceEnd;
    std::optional<double> OthersCpu;    // CPUs' worth of time that other programs used
    std::optional<double> Steal;        // share of the machine's time a hypervisor took
    std::optional<double> LoadStart;    // the one-minute load average at START
    std::optional<double> LoadEnd;      // and at the end of the last slice
    std::optional<double> CpuPressure;  // share of the run in which some task waited for a CPU
    std::optional<double> Iowait;       // share of the machine's time idle waiting for I/O
    std::optional<std::string> Governor;
    std::optional<bool> OnBattery;
    // The clock's own verdict: its source, how often it was set again from the system clock, the
    // largest disagreement it saw with the kernel's monotonic clock, and whether it fell back.
    std::string ClockSource;
    std::optional<std::string> KernelClockSource;  // the kernel's: tsc, kvm-clock, hpet ...
    std::int64_t ClockAnchors = 0;
    double ClockLargestDisagreement = 0;  // seconds
    bool ClockFellBack = false;
    bool operator==(const RunConditions&) const = default;
};

// The machine a run ran on, beyond the record's first fields. Anything not found is nullopt.
struct MachineDescription {
    std::optional<std::string> Processor;  // the processor's full name (its brand string)
    std::optional<std::int32_t> Cores;
    std::optional<std::int32_t> Threads;
    std::optional<std::int64_t> L2Bytes;
    std::optional<std::int64_t> L3Bytes;
    std::optional<std::int64_t> MemoryBytes;
    std::optional<std::string> Virtualisation;  // the hypervisor, or "none"
    std::optional<std::string> Distribution;
    std::optional<std::string> DisplayDriver;
    std::optional<bool> Xwayland;  // the X server runs under a Wayland compositor
    std::optional<std::int32_t> RefreshHz;
    std::optional<std::string> Compiler;
    std::optional<std::string> BuildType;
    bool operator==(const MachineDescription&) const = default;
};

// One finished run with the machine it ran on. Texts that could not be found are nullopt and are
// written as null; an empty text is written as "".
struct RunRecord {
    std::int32_t Format = 2;  // 1: the first records, counts and machine only
    std::string Time;         // local date and time with its UTC offset: 2025-05-20T14:03:07+02:00
    std::string Version;      // the program's version, 0.0.1
    std::optional<std::string> Revision;  // the source revision it was built from
    // The runs of one --bench invocation share this; none for a window's run.
    std::optional<std::string> Series;
    std::string Mode = "window";       // "window", or "offscreen" for a run without a screen
    std::vector<std::int32_t> Counts;  // one per test, in the order of the tests
    std::int32_t Total = 0;
    std::int32_t Width = 0;  // the window's size in pixels (at the run's end)
    std::int32_t Height = 0;
    bool Resized = false;  // the size changed during the run; then its size at START:
    std::int32_t StartWidth = 0;
    std::int32_t StartHeight = 0;
    std::optional<std::string> VideoDriver;     // SDL's video driver: x11, wayland ...
    std::optional<std::string> Processor;       // the processor's model name
    std::int32_t LogicalProcessors = 0;         // online logical processors
    std::optional<std::string> Kernel;          // the kernel's release
    std::optional<std::string> DrawingKernels;  // the drawing kernel set: baseline, avx2, avx512
    std::optional<std::string> Clock;           // the clock's source
    double Seconds = 0;  // real seconds from START to the end of the last slice
    // Format 2: per test, each slice's count and real seconds; per test its real counted
    // seconds, its rate (operations per real second) and the relative spread of its slices'
    // rates (null where there is none).
    std::vector<std::vector<std::int32_t>> Slices;
    std::vector<std::vector<double>> SliceSeconds;
    std::vector<std::optional<double>> TestSeconds;
    std::vector<std::optional<double>> Rates;
    std::vector<std::optional<double>> Spread;
    std::optional<RunConditions> Conditions;
    std::optional<MachineDescription> Machine;
    std::string SelfTest = "not run";  // "passed", "failed" or "not run"
    bool operator==(const RunRecord&) const = default;

    bool Busy() const { return Conditions && Conditions->Verdict == "busy"; }
    // A verdict of quiet: the run's numbers compare with other quiet runs'.
    bool Quiet() const { return Conditions && Conditions->Verdict == "quiet"; }
};

// The record file: $XDG_STATE_HOME/mirdova/runs.jsonl when XDG_STATE_HOME holds an absolute path,
// else <home>/.local/state/mirdova/runs.jsonl; none when neither gives an absolute path.
std::optional<std::string> RunsFilePath(const char* xdg_state_home, const char* home);
// The same from the environment: XDG_STATE_HOME, then HOME, then the password database.
std::optional<std::string> RunsFilePath();

// The record as one line of JSON, ending in '\n'. Bytes that are not UTF-8 become U+FFFD, so the
// line is always valid JSON; slice lengths are kept to 0.1 microsecond. With ascii_only every
// character past ASCII is written as \uXXXX, for a terminal that must not obey any of them.
std::string RecordLine(const RunRecord& record, bool ascii_only = false);
// The record of one line (without its '\n'); nullopt with the reason in why when the line is not
// a whole record, or holds a number no run can have (a negative count, a total that is not the
// sum of the counts, a screen of no size, a run of negative or absurd length). Unknown fields are
// ignored and any number of tests is read, so that earlier and later versions' records still
// read.
std::optional<RunRecord> ParseRecordLine(std::string_view line, std::string& why);

// Appends the line to the file with one write(2) on O_APPEND under an advisory lock (flock), so
// that a crash leaves whole lines and programs appending at once leave no empty ones; the folders
// are made (mode 0700) when missing. A write cut short (a full disk) is cut back out of the file,
// so that no reader meets half a line; a file whose last line was cut off all the same gets a
// line break first, so that the new record stays a line of its own. On failure a message naming
// the file and the reason goes to standard error and false comes back.
bool AppendRecord(const std::string& path, const std::string& line);

// The local date and time of the moment with its UTC offset, as RunRecord::time holds it.
std::string LocalTimeText(std::time_t moment);
