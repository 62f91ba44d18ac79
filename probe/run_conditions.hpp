// What the machine was doing while a run ran: its load at START and at the end, and the verdict
// on whether the run's scores can be compared with others'.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/run_record.hpp"

// The processor time of the whole machine since boot, from the first line of /proc/stat, in
// clock ticks: busy (user, nice, system, irq, softirq), stolen by a hypervisor, idle waiting for
// I/O, and all of it.
struct CpuTimes {
    std::uint64_t Busy = 0;
    std::uint64_t Steal = 0;
    std::uint64_t All = 0;
    std::uint64_t Iowait = 0;
};
std::optional<CpuTimes> ParseProcStat(std::string_view text);
// The one-minute load average, the first number of /proc/loadavg.
std::optional<double> ParseLoadAverage(std::string_view text);
// The microseconds in which some task waited for a processor, the "some" line's total of
// /proc/pressure/cpu.
std::optional<double> ParsePressureTotal(std::string_view text);

// How often a cgroup's CPU quota held its tasks back, and for how long in all: nr_throttled and
// throttled_usec of a cgroup v2 cpu.stat, or nr_throttled and throttled_time (nanoseconds) of
// cgroup v1's; nullopt for a text that has neither (a cgroup without a quota, the root).
struct Throttling {
    std::int64_t Periods = 0;
    double Seconds = 0;
};
std::optional<Throttling> ParseCpuStat(std::string_view text);
// The cpu.stat files that may throttle this process, from the text of /proc/self/cgroup: its own
// cgroup's and every ancestor's below the mount point (a quota set on a parent throttles its
// children, and the kernel counts it where it was set), v2 and v1 alike.
std::vector<std::string> CpuStatPaths(std::string_view proc_self_cgroup,
                                      const std::string& mount = "/sys/fs/cgroup");
// The throttling summed over the files that can be read; nullopt when none says anything.
std::optional<Throttling> ReadThrottling(const std::vector<std::string>& paths);

// The machine's own speed: the seconds a fixed chain of dependent integer operations takes, the
// best of a few passes (a few milliseconds in all). It changes with the processor's clock
// frequency and with a hypervisor's or another program's hold on this processor, not with the
// memory's speed or the caches that other programs share.
double ReferenceLoopSeconds();
// The memory's share of it: the seconds that a fixed chain of scattered updates of an 8 MiB
// buffer takes, the best of a few passes. It changes when the last-level cache or the memory is
// shared with another machine's or program's work, which the arithmetic does not see.
double MemoryReferenceSeconds();

// The machine's load at one moment.
struct LoadSample {
    double Wall = 0;    // CLOCK_MONOTONIC, seconds
    double OwnCpu = 0;  // this process's processor seconds
    std::optional<CpuTimes> Cpu;
    std::optional<double> Load;
    std::optional<double> Pressure;  // microseconds
    std::optional<Throttling> Throttled;
    std::optional<double> Reference;        // ReferenceLoopSeconds
    std::optional<double> MemoryReference;  // MemoryReferenceSeconds
};
LoadSample TakeLoadSample();

// The kernel's clock source (tsc, kvm-clock, hpet ...), nullopt where sysfs does not say.
std::optional<std::string> KernelClockSource(
    const std::string& path = "/sys/devices/system/clocksource/clocksource0/current_clocksource");

// The scaling governor of the first processor (performance, powersave, schedutil …); nullopt
// where the system has none to say.
std::optional<std::string> CpuGovernor(
    const std::string& path = "/sys/devices/system/cpu/cpu0/cpufreq/scaling_governor");
// True when a battery is discharging, false when the machine has a power supply that says
// otherwise, nullopt when it has none (most desktops and virtual machines).
std::optional<bool> OnBattery(const std::string& folder = "/sys/class/power_supply");

// A run is busy when the run itself had a processor less than BusyOwnCpu of its real time, its
// CPU quota throttled it, any of its slices overran, or the reference loop's speed moved by more
// than ReferenceTolerance from START to the end; and when, during it, other programs used more
// than BusyOthersCpu of a processor, a hypervisor took more than BusySteal of the machine's time,
// or tasks waited for a processor more than BusyPressure of the time. Measured on a two-core
// machine: runs alone saw 0.01 of a CPU used by others, beside one spinning process 1.00, beside
// two 1.29 (and a pressure of 0.50); the run itself had 0.99 of its time off the screen and in a
// window, and 0.90 when stopped for 10 ms of every 100.
inline constexpr double BusyOwnCpu = 0.95;
// The reference loop's own noise on a quiet machine reached 5 % from one moment to the next (a
// virtual machine's host moves its speed a little); a host that slows the machine down for
// another's sake changed whole runs by 20 to 30 %.
inline constexpr double ReferenceTolerance = 0.10;
// The memory loop's noise on the same quiet machine reached 12 %.
inline constexpr double MemoryReferenceTolerance = 0.25;
inline constexpr double BusyOthersCpu = 0.25;
inline constexpr double BusySteal = 0.05;
inline constexpr double BusyPressure = 0.10;

// A slice overran when it lasted longer than a slice can (SliceSeconds and two of the clock's
// steps) by more than OverrunAllowance and the time of two of the test's operations: the program
// was stopped or kept from a processor across its deadline.
inline constexpr double OverrunAllowance = 0.010;
std::int32_t SliceOverruns(const std::vector<std::vector<std::int32_t>>& counts,
                           const std::vector<std::vector<double>>& seconds, double slice_seconds,
                           double clock_step);

// What was read of a run: the samples at START and at the end, and what the record adds.
struct RunReadings {
    LoadSample Start;
    LoadSample End;
    double TicksPerSecond = 100;  // of /proc/stat
    std::optional<std::string> Governor;
    std::optional<bool> OnBattery;
    std::optional<std::int32_t> Overruns;
};

// The conditions of the run, with the verdict and its causes in words: busy for any cause,
// unknown when the run's own share or the others' use of the machine could not be measured,
// quiet otherwise. The clock's part is left for the caller.
RunConditions JudgeConditions(const RunReadings& readings);

// One line on the conditions, as printed after a run: "conditions: quiet", or the causes.
std::string ConditionsLine(const RunConditions& conditions);
