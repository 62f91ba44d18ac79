// What the machine and the run itself were doing while it ran, read from /proc and /sys, and the
// verdict on it.
#include "probe/run_conditions.hpp"

#include <dirent.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "probe/machine.hpp"

namespace {

// Splits on whitespace: "performance\n" gives "performance", and blank text gives the empty
// string.
std::string FirstWord(const std::string& text) {
    std::istringstream in(text);
    std::string word;
    in >> word;
    return word;
}

double Seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    // Adds the nanoseconds to the whole seconds as a double. clock_gettime's result is not
    // checked, so a failure gives zero.
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

std::string Percent(double share) {
    char text[32];
    // A share of 0.123 prints as "12 %"; the doubled percent sign writes a literal one.
    std::snprintf(text, sizeof text, "%.0f %%", 100 * share);
    return text;
}

}  // namespace

std::optional<CpuTimes> ParseProcStat(std::string_view text) {
    // Only the first line is read, and it must be the aggregate "cpu" line. A per-processor "cpu0"
    // line is rejected.
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::istringstream line{std::string(text.substr(0, end))};
    std::string name;
    line >> name;
    if (name != "cpu") return std::nullopt;
    // user nice system idle iowait irq softirq steal (guest time is counted in user already)
    std::uint64_t field[8] = {};
    int read = 0;
    while (read < 8 && line >> field[read]) ++read;
    // At least user, nice, system and idle are required. Fields missing after those stay zero.
    if (read < 4) return std::nullopt;
    CpuTimes times;
    // Busy omits idle, iowait and steal; All adds all eight fields, idle included.
    times.Busy = field[0] + field[1] + field[2] + field[5] + field[6];
    times.Steal = field[7];
    times.Iowait = field[4];
    for (std::uint64_t value : field) times.All += value;
    return times;
}

std::optional<double> ParseLoadAverage(std::string_view text) {
    double load = 0;
    // Reads the first number only, within the first 64 bytes.
    if (std::sscanf(std::string(text.substr(0, 64)).c_str(), "%lf", &load) != 1)
        return std::nullopt;
    return load;
}

std::optional<double> ParsePressureTotal(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        // Only the first line starting with "some " is used. If it lacks a total=, the result is
        // nullopt without trying later lines. For example, "some avg10=0.00 ... total=12345" gives
        // 12345.
        if (line.rfind("some ", 0) != 0) continue;
        const std::size_t at = line.find("total=");
        if (at == std::string::npos) return std::nullopt;
        double total = 0;
        if (std::sscanf(line.c_str() + at + 6, "%lf", &total) != 1) return std::nullopt;
        return total;
    }
    return std::nullopt;
}

std::optional<Throttling> ParseCpuStat(std::string_view text) {
    std::istringstream in{std::string(text.substr(0, 1 << 16))};
    std::string name;
    std::optional<std::int64_t> periods;
    std::optional<double> seconds;
    long long value = 0;
    // Reads name and value pairs until one fails to parse. A file listing both time fields keeps
    // the later one.
    while (in >> name >> value) {
        if (name == "nr_throttled") periods = value;
        if (name == "throttled_usec") seconds = static_cast<double>(value) * 1e-6;
        if (name == "throttled_time") seconds = static_cast<double>(value) * 1e-9;
    }
    if (!periods) return std::nullopt;
    // Seconds is 0 when the file gives nr_throttled but no time.
    return Throttling{*periods, seconds.value_or(0)};
}

std::vector<std::string> CpuStatPaths(std::string_view proc_self_cgroup, const std::string& mount) {
    std::vector<std::string> paths;
    std::istringstream in{std::string(proc_self_cgroup.substr(0, 1 << 16))};
    std::string line;
    while (std::getline(in, line)) {
        // hierarchy:controllers:path; v2 has the hierarchy 0 and no controllers.
        const std::size_t first = line.find(':');
        // A line with fewer than two colons is skipped. Splitting at the first two leaves any
        // further colons in the path.
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        // Paths must be absolute and contain no "/.." before they are joined to the mount.
        if (path.empty() || path[0] != '/' || path.find("/..") != std::string::npos) continue;
        std::string base;
        // Hierarchy "0" with no controllers is cgroup v2, whose files sit directly under the
        // mount. Any other line counts only if its controller list contains "cpu". It then sits
        // under mount/controllers, for example "/sys/fs/cgroup/cpu,cpuacct".
        if (controllers.empty() && line.compare(0, first, "0") == 0) {
            base = mount;
        } else {
            std::istringstream names(controllers);
            bool cpu = false;
            for (std::string controller; std::getline(names, controller, ',');)
                cpu = cpu || controller == "cpu";
            if (!cpu) continue;
            base = mount;
            base += '/';
            base += controllers;
        }
        // The process's own cgroup first, then each ancestor up to the mount's root.
        while (true) {
            std::string file = base;
            if (path != "/") file += path;
            file += "/cpu.stat";
            paths.push_back(std::move(file));
            if (path == "/") break;
            // "/a/b" to "/a", "/a" to "/".
            const std::size_t cut = path.rfind('/');
            // When the only slash is the first character, rfind gives 0, and the path is kept as
            // "/".
            path.resize(cut == 0 ? 1 : cut);
        }
    }
    return paths;
}

std::optional<Throttling> ReadThrottling(const std::vector<std::string>& paths) {
    std::optional<Throttling> sum;
    for (const std::string& path : paths) {
        // An unreadable file gives empty text, which has no nr_throttled and so adds nothing. The
        // counts of every readable file are added together.
        if (const std::optional<Throttling> found = ParseCpuStat(ReadSystemText(path, 4096))) {
            if (!sum) sum = Throttling{};
            sum->Periods += found->Periods;
            sum->Seconds += found->Seconds;
        }
    }
    return sum;
}

// The shortest of these many passes of the loop, in seconds: the best of many short passes is
// what the machine can do, whatever interrupted one of them. On a quiet two-core virtual machine,
// 15 passes of 0.22 ms of the arithmetic loop changed by 0.2 % in the median and at most 4.8 %
// from one moment to the next, 5 passes of 0.45 ms by up to 9 %.
constexpr int ReferencePasses = 15;
template <class Pass>
double ShortestPass(Pass pass) {
    // The first pass always sets best, so the zero start never wins.
    double best = 0;
    for (int k = 0; k < ReferencePasses; ++k) {
        const double begin = Seconds(CLOCK_MONOTONIC);
        // Each pass starts from a different seed. The work cannot be hoisted out of the loop or
        // reused between passes.
        pass(0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(k));
        const double took = Seconds(CLOCK_MONOTONIC) - begin;
        if (k == 0 || took < best) best = took;
    }
    return best;
}

double ReferenceLoopSeconds() {
    constexpr int Steps = 200000;
    return ShortestPass([](std::uint64_t x) {
        for (int i = 0; i < Steps; ++i) {
            // The empty asm with "+r" makes the compiler treat x as read and changed at every
            // step. The chain of multiplications can then neither be computed ahead nor dropped.
            x = x * 0xD1342543DE82EF95ull + 1;
            // Each step waits for the one before: the loop cannot be folded, vectorised or
            // overlapped, so its time is its length in the processor's cycles.
            __asm__ volatile("" : "+r"(x));
        }
    });
}

double MemoryReferenceSeconds() {
    constexpr int Steps = 100000;
    constexpr std::size_t Words = std::size_t{1} << 21;  // 8 MiB of 32-bit words
    // The buffer is allocated and zeroed once, before any pass is timed, so page faults stay out
    // of the measured time.
    std::vector<std::uint32_t> buffer(Words, 0);
    return ShortestPass([&](std::uint64_t x) {
        for (int i = 0; i < Steps; ++i) {
            x = x * 0xD1342543DE82EF95ull + 1;
            // Words is a power of two, so the mask keeps the index among its 2^21 words. Bits from
            // 40 up of the state pick the word.
            ++buffer[(x >> 40) & (Words - 1)];
        }
        // The memory clobber makes the buffer's updates count as used, so the increments are not
        // removed.
        __asm__ volatile("" : : "r"(buffer.data()) : "memory");
    });
}

LoadSample TakeLoadSample() {
    LoadSample sample;
    // Both reference loops run before the clocks and counters below are read, so they fall outside
    // an interval that starts with this sample.
    sample.Reference = ReferenceLoopSeconds();
    sample.MemoryReference = MemoryReferenceSeconds();
    sample.Wall = Seconds(CLOCK_MONOTONIC);
    sample.OwnCpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    sample.Cpu = ParseProcStat(ReadSystemText("/proc/stat", 4096));
    sample.Load = ParseLoadAverage(ReadSystemText("/proc/loadavg", 4096));
    sample.Pressure = ParsePressureTotal(ReadSystemText("/proc/pressure/cpu", 4096));
    // The cgroup paths are worked out once per process, on the first call. A later move to another
    // cgroup is not followed.
    static const std::vector<std::string> cpu_stats =
        CpuStatPaths(ReadSystemText("/proc/self/cgroup", 1 << 16));
    sample.Throttled = ReadThrottling(cpu_stats);
    return sample;
}

std::optional<std::string> KernelClockSource(const std::string& path) {
    // Only the first word of the file is kept; an unreadable file gives nullopt.
    const std::string source = FirstWord(ReadSystemText(path, 256));
    if (source.empty()) return std::nullopt;
    return source;
}

std::int32_t SliceOverruns(const std::vector<std::vector<std::int32_t>>& counts,
                           const std::vector<std::vector<double>>& seconds, double slice_seconds,
                           double clock_step) {
    std::int32_t overruns = 0;
    // Tests are paired by index; only as many as both vectors hold are checked.
    for (std::size_t k = 0; k < counts.size() && k < seconds.size(); ++k) {
        // The time of one of the test's operations, from its slices taken together: a slice
        // ends only when the operation that passes its deadline has ended.
        double all_seconds = 0, all_counts = 0;
        // The mean uses only slices that both vectors hold, but every entry of seconds[k] is
        // tested below.
        for (std::size_t n = 0; n < counts[k].size() && n < seconds[k].size(); ++n) {
            all_seconds += seconds[k][n];
            all_counts += counts[k][n];
        }
        const double operation = all_counts > 0 ? all_seconds / all_counts : 0;
        // For example, a 0.1 s slice, a 1 µs clock step and 1000 operations in 1 s give 0.1 +
        // 0.000002 + 0.010 + 0.002 = 0.112002 s as the longest allowed.
        const double longest = slice_seconds + 2 * clock_step + OverrunAllowance + 2 * operation;
        for (const double length : seconds[k]) {
            if (length > longest) ++overruns;
        }
    }
    return overruns;
}

std::optional<std::string> CpuGovernor(const std::string& path) {
    const std::string governor = FirstWord(ReadSystemText(path, 4096));
    if (governor.empty()) return std::nullopt;
    return governor;
}

std::optional<bool> OnBattery(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return std::nullopt;
    std::optional<bool> on_battery;
    while (const dirent* entry = readdir(dir)) {
        // Skips "." and ".." and any hidden entry.
        if (entry->d_name[0] == '.') continue;
        const std::string supply = folder + "/" + entry->d_name;
        const std::string type = FirstWord(ReadSystemText(supply + "/type", 4096));
        if (type == "Battery") {
            // A discharging battery always makes the answer true. Any other battery state or an
            // online mains supply makes it false only if nothing has made it true.
            if (FirstWord(ReadSystemText(supply + "/status", 4096)) == "Discharging")
                on_battery = true;
            else if (!on_battery)
                on_battery = false;
        } else if (type == "Mains") {
            const std::string online = FirstWord(ReadSystemText(supply + "/online", 4096));
            // Supplies of other types, and mains that are offline, leave the answer as it is. With
            // no battery or online mains, the answer is nullopt.
            if (online == "1" && !on_battery) on_battery = false;
        }
    }
    closedir(dir);
    return on_battery;
}

RunConditions JudgeConditions(const RunReadings& readings) {
    const LoadSample& start = readings.Start;
    const LoadSample& end = readings.End;
    RunConditions c;
    const double wall = end.Wall - start.Wall;
    // OwnCpu is the run's processor seconds per second of real time; a negative difference counts
    // as zero.
    if (wall > 0) c.OwnCpu = std::max(0.0, end.OwnCpu - start.OwnCpu) / wall;
    // The counters must not go backwards, or the unsigned differences below would wrap.
    if (start.Cpu && end.Cpu && wall > 0 && readings.TicksPerSecond > 0 &&
        end.Cpu->All >= start.Cpu->All && end.Cpu->Busy >= start.Cpu->Busy) {
        const double busy =
            static_cast<double>(end.Cpu->Busy - start.Cpu->Busy) / readings.TicksPerSecond;
        // The machine's busy seconds minus the run's own seconds, per second of wall time. For
        // example, 1200 ticks at 100 per second is 12 s; with 10 s of its own over 10 s of wall
        // time, OthersCpu is 0.2.
        c.OthersCpu = std::max(0.0, busy - (end.OwnCpu - start.OwnCpu)) / wall;
        const double all = static_cast<double>(end.Cpu->All - start.Cpu->All);
        if (all > 0) {
            c.Steal = static_cast<double>(end.Cpu->Steal - start.Cpu->Steal) / all;
            c.Iowait = static_cast<double>(end.Cpu->Iowait - start.Cpu->Iowait) / all;
        }
    }
    c.LoadStart = start.Load;
    c.LoadEnd = end.Load;
    if (start.Pressure && end.Pressure && wall > 0)
        c.CpuPressure = std::max(0.0, *end.Pressure - *start.Pressure) * 1e-6 / wall;
    if (start.Throttled && end.Throttled) {
        // Differences below zero are clamped to zero.
        c.ThrottledPeriods =
            std::max<std::int64_t>(0, end.Throttled->Periods - start.Throttled->Periods);
        c.ThrottledSeconds = std::max(0.0, end.Throttled->Seconds - start.Throttled->Seconds);
    }
    c.Overruns = readings.Overruns;
    c.ReferenceStart = start.Reference;
    c.ReferenceEnd = end.Reference;
    c.MemoryReferenceStart = start.MemoryReference;
    c.MemoryReferenceEnd = end.MemoryReference;
    c.Governor = readings.Governor;
    c.OnBattery = readings.OnBattery;

    // The run itself first: what it lost is what its numbers lack.
    if (c.OwnCpu && *c.OwnCpu < BusyOwnCpu)
        c.Causes.push_back("this run had the processor " + Percent(*c.OwnCpu) + " of its time");
    if (c.ThrottledPeriods && *c.ThrottledPeriods > 0) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "it was throttled by its CPU quota (%lld times, %.2f s in all)",
                      static_cast<long long>(*c.ThrottledPeriods), c.ThrottledSeconds.value_or(0));
        c.Causes.push_back(text);
    }
    if (c.Overruns && *c.Overruns > 0)
        c.Causes.push_back(
            std::to_string(*c.Overruns) +
            (*c.Overruns == 1 ? " slice overran its deadline" : " slices overran their deadlines") +
            ": the program was stopped or kept from a CPU");
    const auto moved = [&](const std::optional<double>& before, const std::optional<double>& after,
                           double tolerance, const char* loop) {
        // Nothing is judged without both timings and a positive start.
        if (!before || !after || !(*before > 0)) return;
        // For example, 1.2 ms at the end against 1.0 ms at START gives 0.2. That exceeds
        // ReferenceTolerance and reads "20 % longer".
        const double change = *after / *before - 1;
        if (std::abs(change) > tolerance)
            c.Causes.push_back(std::string("the machine's own speed changed during the run: ") +
                               loop + " took " + Percent(std::abs(change)) +
                               (change > 0 ? " longer" : " less") + " at the end than at START");
    };
    moved(c.ReferenceStart, c.ReferenceEnd, ReferenceTolerance, "a reference loop");
    moved(c.MemoryReferenceStart, c.MemoryReferenceEnd, MemoryReferenceTolerance,
          "a reference loop over memory");
    if (c.OthersCpu && *c.OthersCpu > BusyOthersCpu)
        c.Causes.push_back("other programs used " + Percent(*c.OthersCpu) +
                           " of a CPU during the run");
    if (c.Steal && *c.Steal > BusySteal)
        c.Causes.push_back("the hypervisor took " + Percent(*c.Steal) + " of the machine's time");
    if (c.CpuPressure && *c.CpuPressure > BusyPressure)
        c.Causes.push_back("tasks waited for a CPU during " + Percent(*c.CpuPressure) +
                           " of the run");
    // Busy when any cause was found. Quiet needs both OwnCpu and OthersCpu to have been measured;
    // otherwise the verdict is unknown.
    c.Verdict = !c.Causes.empty() ? "busy" : c.OwnCpu && c.OthersCpu ? "quiet" : "unknown";
    // This cause is added after the verdict is set, so the verdict stays "unknown". It names
    // OwnCpu as missing if it is, else the machine-wide times.
    if (c.Verdict == "unknown")
        c.Causes.push_back(std::string("not measured: ") +
                           (!c.OwnCpu ? "the run's own share of a CPU"
                                      : "the machine's processor time (/proc/stat)"));
    // Warnings are reported but never change the verdict.
    if (readings.OnBattery && *readings.OnBattery) c.Warnings.push_back("on battery");
    if (readings.Governor && *readings.Governor == "powersave")
        c.Warnings.push_back("CPU governor powersave");
    return c;
}

std::string ConditionsLine(const RunConditions& conditions) {
    // An empty verdict prints as "not known".
    std::string line = "conditions: " +
                       (conditions.Verdict.empty() ? std::string("not known") : conditions.Verdict);
    if (!conditions.Causes.empty()) {
        line += ": ";
        // Causes are joined with "; ", as in "conditions: busy: cause one; cause two; scores are
        // not comparable".
        for (std::size_t i = 0; i < conditions.Causes.size(); ++i)
            line += (i ? "; " : "") + conditions.Causes[i];
        line += "; scores are not comparable";
    } else if (conditions.Verdict == "unknown") {
        line += "; scores are not comparable";
    }
    // Warnings come last in every case, as in "conditions: quiet; on battery".
    for (const std::string& warning : conditions.Warnings) line += "; " + warning;
    return line;
}
