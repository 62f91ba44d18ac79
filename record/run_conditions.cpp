// What the machine was doing while a run ran, read from /proc and /sys, and the verdict on it.
#include "record/run_conditions.hpp"

#include <dirent.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "record/machine.hpp"

namespace {

// Takes the first whitespace-separated word, which drops the newline that /proc and /sys values
// end with; empty text gives an empty word.
std::string FirstWord(const std::string& text) {
    std::istringstream in(text);
    std::string word;
    in >> word;
    return word;
}

double Seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Writes a share as a whole percent: 0.314 gives "31 %".
std::string Percent(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f %%", 100 * share);
    return text;
}

}  // namespace

std::optional<CpuTimes> ParseProcStat(std::string_view text) {
    // Only the first line is read, and it must be the aggregate "cpu" line rather than a
    // per-processor line such as "cpu0".
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::istringstream line{std::string(text.substr(0, end))};
    std::string name;
    line >> name;
    if (name != "cpu") return std::nullopt;
    // user nice system idle iowait irq softirq steal (guest time is counted in user already)
    std::uint64_t field[8] = {};
    int read = 0;
    while (read < 8 && line >> field[read]) ++read;
    // Down to four fields are accepted; the missing ones stay 0.
    if (read < 4) return std::nullopt;
    CpuTimes times;
    // Idle and iowait count only toward all. For example, "cpu 100 5 50 800 10 2 3 1" gives busy
    // 160, steal 1 and all 971.
    times.busy = field[0] + field[1] + field[2] + field[5] + field[6];
    times.steal = field[7];
    for (std::uint64_t value : field) times.all += value;
    return times;
}

std::optional<double> ParseLoadAverage(std::string_view text) {
    double load = 0;
    if (std::sscanf(std::string(text.substr(0, 64)).c_str(), "%lf", &load) != 1)
        return std::nullopt;
    return load;
}

std::optional<double> ParsePressureTotal(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("some ", 0) != 0) continue;
        const std::size_t at = line.find("total=");
        if (at == std::string::npos) return std::nullopt;
        double total = 0;
        if (std::sscanf(line.c_str() + at + 6, "%lf", &total) != 1) return std::nullopt;
        return total;
    }
    return std::nullopt;
}

// Each system reading is optional: a file that reads as empty text parses to nullopt, and
// JudgeConditions then leaves that measurement out.
LoadSample TakeLoadSample() {
    LoadSample sample;
    sample.wall = Seconds(CLOCK_MONOTONIC);
    sample.ownCpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    sample.cpu = ParseProcStat(ReadSystemText("/proc/stat", 4096));
    sample.load = ParseLoadAverage(ReadSystemText("/proc/loadavg", 4096));
    sample.pressure = ParsePressureTotal(ReadSystemText("/proc/pressure/cpu", 4096));
    return sample;
}

std::optional<std::string> CpuGovernor(const std::string& path) {
    const std::string governor = FirstWord(ReadSystemText(path, 4096));
    if (governor.empty()) return std::nullopt;
    return governor;
}

// A discharging battery sets true, and nothing resets it. A battery that is not discharging, or a
// mains supply that is online, sets false only while nothing has said true. Entries starting with
// '.' are skipped, and a folder with no battery or mains entry gives nullopt.
std::optional<bool> OnBattery(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return std::nullopt;
    std::optional<bool> on_battery;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const std::string supply = folder + "/" + entry->d_name;
        const std::string type = FirstWord(ReadSystemText(supply + "/type", 4096));
        if (type == "Battery") {
            if (FirstWord(ReadSystemText(supply + "/status", 4096)) == "Discharging")
                on_battery = true;
            else if (!on_battery)
                on_battery = false;
        } else if (type == "Mains") {
            const std::string online = FirstWord(ReadSystemText(supply + "/online", 4096));
            if (online == "1" && !on_battery) on_battery = false;
        }
    }
    closedir(dir);
    return on_battery;
}

RunConditions JudgeConditions(const LoadSample& start, const LoadSample& end,
                              double ticks_per_second, const std::optional<std::string>& governor,
                              const std::optional<bool>& on_battery) {
    RunConditions c;
    const double wall = end.wall - start.wall;
    if (start.cpu && end.cpu && wall > 0 && ticks_per_second > 0) {
        // Busy ticks of the whole machine become seconds, then this process's own processor
        // seconds are taken off. For example, with a wall time of 10 s, 1500 busy ticks at 100 per
        // second and 12 s of own time, others used (15 − 12) / 10 = 0.30 of a CPU, which is above
        // BusyOthersCpu.
        const double busy = static_cast<double>(end.cpu->busy - start.cpu->busy) / ticks_per_second;
        c.othersCpu = std::max(0.0, busy - (end.ownCpu - start.ownCpu)) / wall;
        const double all = static_cast<double>(end.cpu->all - start.cpu->all);
        if (all > 0) c.steal = static_cast<double>(end.cpu->steal - start.cpu->steal) / all;
    }
    c.loadStart = start.load;
    c.loadEnd = end.load;
    if (start.pressure && end.pressure && wall > 0)
        c.cpuPressure = std::max(0.0, *end.pressure - *start.pressure) * 1e-6 / wall;
    c.governor = governor;
    c.onBattery = on_battery;

    if (c.othersCpu && *c.othersCpu > BusyOthersCpu)
        c.causes.push_back("other programs used " + Percent(*c.othersCpu) +
                           " of a CPU during the run");
    if (c.steal && *c.steal > BusySteal)
        c.causes.push_back("the hypervisor took " + Percent(*c.steal) + " of the machine's time");
    if (c.cpuPressure && *c.cpuPressure > BusyPressure)
        c.causes.push_back("tasks waited for a CPU during " + Percent(*c.cpuPressure) +
                           " of the run");
    // Only the causes decide the verdict. A measurement that could not be taken adds no cause, and
    // battery and governor go into warnings, which leave the verdict alone.
    c.verdict = c.causes.empty() ? "quiet" : "busy";
    if (on_battery && *on_battery) c.warnings.push_back("on battery");
    if (governor && *governor == "powersave") c.warnings.push_back("CPU governor powersave");
    return c;
}

// For example: "conditions: busy: other programs used 31 % of a CPU during the run; scores are not
// comparable; on battery". An empty verdict reads "not known".
std::string ConditionsLine(const RunConditions& conditions) {
    std::string line = "conditions: " +
                       (conditions.verdict.empty() ? std::string("not known") : conditions.verdict);
    if (!conditions.causes.empty()) {
        line += ": ";
        for (std::size_t i = 0; i < conditions.causes.size(); ++i)
            line += (i ? "; " : "") + conditions.causes[i];
        line += "; scores are not comparable";
    }
    for (const std::string& warning : conditions.warnings) line += "; " + warning;
    return line;
}
