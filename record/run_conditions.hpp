// What the machine was doing while a run ran: its load at START and at the end, and the verdict
// on whether the run's scores can be compared with others'.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "record/run_record.hpp"

// The processor time of the whole machine since boot, from the first line of /proc/stat, in
// clock ticks: busy (user, nice, system, irq, softirq), stolen by a hypervisor, and all of it.
struct CpuTimes {
    std::uint64_t busy = 0;
    std::uint64_t steal = 0;
    std::uint64_t all = 0;
};
std::optional<CpuTimes> ParseProcStat(std::string_view text);
// The one-minute load average, the first number of /proc/loadavg.
std::optional<double> ParseLoadAverage(std::string_view text);
// The microseconds in which some task waited for a processor, the "some" line's total of
// /proc/pressure/cpu.
std::optional<double> ParsePressureTotal(std::string_view text);

// The machine's load at one moment.
struct LoadSample {
    double wall = 0;    // CLOCK_MONOTONIC, seconds
    double ownCpu = 0;  // this process's processor seconds
    std::optional<CpuTimes> cpu;
    std::optional<double> load;
    std::optional<double> pressure;  // microseconds
};
LoadSample TakeLoadSample();

// The scaling governor of the first processor (performance, powersave, schedutil …); nullopt
// where the system has none to say.
std::optional<std::string> CpuGovernor(
    const std::string& path = "/sys/devices/system/cpu/cpu0/cpufreq/scaling_governor");
// True when a battery is discharging, false when the machine has a power supply that says
// otherwise, nullopt when it has none (most desktops and virtual machines).
std::optional<bool> OnBattery(const std::string& folder = "/sys/class/power_supply");

// A run is busy when, during it, other programs used more than BusyOthersCpu of a processor, a
// hypervisor took more than BusySteal of the machine's time, or tasks waited for a processor
// more than BusyPressure of the time. Measured on a two-core machine: runs alone saw 0.01 of a
// CPU used by others, beside one spinning process 1.00, beside two 1.29 (and a pressure of 0.50).
inline constexpr double BusyOthersCpu = 0.25;
inline constexpr double BusySteal = 0.05;
inline constexpr double BusyPressure = 0.10;

// The conditions between two samples, with the verdict and its causes in words; the clock's part
// is left for the caller.
RunConditions JudgeConditions(const LoadSample& start, const LoadSample& end,
                              double ticks_per_second, const std::optional<std::string>& governor,
                              const std::optional<bool>& on_battery);

// One line on the conditions, as printed after a run: "conditions: quiet", or the causes.
std::string ConditionsLine(const RunConditions& conditions);
