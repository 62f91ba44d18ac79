// --compare: two groups of recorded runs test by test, decided over whole runs.
#include "stats/compare_runs.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "base/error.hpp"
#include "probe/run_conditions.hpp"
#include "record/record_reader.hpp"
#include "stats/record_tables.hpp"
#include "stats/run_groups.hpp"
#include "stats/run_stats.hpp"

namespace {

// The share is printed as a percentage, with one decimal place below 10 % and none from there up.
// For example, 0.0523 gives "5.2 %" and 0.25 gives "25 %".
std::string Percent(double share) {
    return Fixed(100 * share, share < 0.1 ? 1 : 0) + " %";
}

// The largest run number a side may name: more than any record holds.
constexpr long MaxRunNumber = 999999999;

// ---- The sides as the command line names them -------------------------------------------------

struct Side {
    enum class Kind {
        Numbers,        // the runs of ranges
        Series,         // the runs of one --bench invocation
        NewestSetting,  // a file's runs of the newest size, mode and kernel set
        NewestSeries,   // the newest series of a file, or its newest run
    } Kind = Kind::NewestSetting;
    // The record file the side reads, whether named on the command line or the user's own.
    std::string Path;
    // Inclusive pairs of run numbers, used only by the Numbers kind. A single N is stored as (N,
    // N).
    std::vector<std::pair<long, long>> Ranges;
    // The series name that a run's Series must equal, used only by the Series kind.
    std::string Series;
};

// Accepts text made only of digits, dashes and commas that holds at least one digit, so a bare "-"
// or "," is not a selection. Text such as "1--2" passes here and is then rejected by ParseRanges.
bool IsSelection(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789-,") == std::string::npos &&
           text.find_first_of("0123456789") != std::string::npos;
}

// N, N-M and lists of them; false with the reason for a bad one.
bool ParseRanges(const std::string& text, std::vector<std::pair<long, long>>& ranges,
                 std::string& why) {
    // Leading zeros are accepted ("007" reads as 7). An all-zero number and anything over nine
    // significant digits are rejected, which keeps every number from 1 to MaxRunNumber and out of
    // reach of std::stol's overflow.
    const auto number = [&](const std::string& digits, long& into) {
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
            why = "not a run: '" + text + "' (give N, N-M, N,M or PATH:N)";
            return false;
        }
        const std::size_t first = digits.find_first_not_of('0');
        if (first == std::string::npos || digits.size() - first > 9) {
            why = "a run's number goes from 1 to " + std::to_string(MaxRunNumber) + ": '" + digits +
                  "'";
            return false;
        }
        into = std::stol(digits);
        return true;
    };
    // Walks the comma-separated items. The loop runs while start is at most the text's size, so a
    // trailing or doubled comma produces an empty item that fails instead of being skipped. After
    // the last item, end equals the size and start passes it. For example, "3,5-7" yields (3,3)
    // and (5,7).
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, end - start);
        // With no dash, substr(0, npos) is the whole item. "5-" fails on its empty high part, and
        // "5-6-7" fails because "6-7" is not all digits.
        const std::size_t dash = item.find('-');
        long low = 0, high = 0;
        if (!number(item.substr(0, dash), low)) return false;
        if (dash == std::string::npos) {
            high = low;
        } else if (!number(item.substr(dash + 1), high)) {
            return false;
        }
        // Equal ends are allowed, so "4-4" is the single run 4.
        if (high < low) {
            why = "a range of runs goes from the lower number to the higher: '" + item + "'";
            return false;
        }
        ranges.emplace_back(low, high);
        start = end + 1;
    }
    return true;
}

// A side of the command line; nullopt with the reason for a bad one.
std::optional<Side> ParseSide(const std::string& argument,
                              const std::optional<std::string>& own_path, std::string& why) {
    // A leading dash is taken as a stray option and never as a path or a range.
    if (argument.empty() || argument.starts_with("-")) {
        why = "not a run: '" + argument + "' (give N, N-M, N,M, series:ID, PATH or PATH:N)";
        return std::nullopt;
    }
    // Bare numbers and "series:" refer to the user's own record, so they fail when no path for it
    // is known.
    const auto own = [&]() -> bool {
        if (own_path) return true;
        why =
            "no record of runs of this user is known (HOME and XDG_STATE_HOME hold no absolute "
            "path): name a file, PATH:N";
        return false;
    };
    Side side;
    // This check comes before the file test: an argument such as "3" always means run 3 of the
    // user's own record, even if a file named "3" exists.
    if (IsSelection(argument)) {
        if (!own()) return std::nullopt;
        side.Kind = Side::Kind::Numbers;
        side.Path = *own_path;
        if (!ParseRanges(argument, side.Ranges, why)) return std::nullopt;
        return side;
    }
    if (argument.starts_with("series:")) {
        if (!own()) return std::nullopt;
        side.Kind = Side::Kind::Series;
        side.Path = *own_path;
        // Seven is the length of "series:".
        side.Series = argument.substr(7);
        if (side.Series.empty()) {
            why = "series: needs the series' name, as --results shows it";
            return std::nullopt;
        }
        return side;
    }
    // A file that exists is a file, whatever its name holds.
    struct stat info {};
    // The PATH:series:ID and PATH:N forms are tried only when no file of the whole name exists.
    if (stat(argument.c_str(), &info) != 0) {
        // The last ":series:" is used. Requiring at > 0 keeps the path non-empty, and requiring at
        // + 8 < size keeps the name non-empty. For example, "runs.log:series:x" gives path
        // "runs.log" and series "x".
        if (const std::size_t at = argument.rfind(":series:");
            at != std::string::npos && at > 0 && at + 8 < argument.size()) {
            side.Kind = Side::Kind::Series;
            side.Path = argument.substr(0, at);
            side.Series = argument.substr(at + 8);
            return side;
        }
        // Splitting at the last colon lets the path keep earlier colons, so "a:b:3" reads as run 3
        // of "a:b".
        const std::size_t colon = argument.rfind(':');
        if (colon != std::string::npos && colon > 0 && IsSelection(argument.substr(colon + 1))) {
            side.Kind = Side::Kind::Numbers;
            side.Path = argument.substr(0, colon);
            if (!ParseRanges(argument.substr(colon + 1), side.Ranges, why)) return std::nullopt;
            return side;
        }
    }
    // Everything else becomes a whole file, including an existing file and a missing path that
    // matched neither form. A missing file is reported only when it is read.
    side.Kind = Side::Kind::NewestSetting;
    side.Path = argument;
    return side;
}

// ---- Reading the runs -----------------------------------------------------------------------

// The size, mode and kernel set: runs compare only within one.
std::string SettingOf(const RunRecord& record) {
    // This string serves only as a key for equality tests, with "-" standing for an absent kernel
    // set.
    return ScreenOf(record) + " " + record.Mode + " " + record.DrawingKernels.value_or("-");
}

// The same setting worded for display, with control characters escaped.
std::string SettingWords(const RunRecord& record) {
    return ScreenOf(record) + ", " + EscapeControls(record.Mode) + ", kernels " +
           EscapeControls(record.DrawingKernels.value_or("-"));
}

// A run counts as comparable only if it was quiet and its window was never resized.
bool Comparable(const RunRecord& record) {
    return record.Quiet() && !record.Resized;
}

// Reads every whole run of the file; false (with the reason on err) when it cannot be read.
// Damaged lines are named on err when warn is set (once per file, not once per pass).
bool EachRun(const std::string& path, bool warn, std::ostream& err,
             const std::function<void(long number, RunRecord& record)>& visit) {
    // Runs are numbered by their position among the whole runs the reader delivers, starting at 1.
    // The reader's own first argument is ignored.
    long number = 0;
    const RecordFileReport report = ReadRecords(
        path, [&](long, RunRecord& record) { visit(++number, record); },
        [&](const std::string& warning) {
            // Warnings are printed only when warn is set, so a second pass over the same file
            // stays silent.
            if (warn) PrintReport(err, "\"" + path + "\" " + warning);
        });
    // A missing file gets a fixed message; any other failure carries the reader's reason.
    if (report.State != RecordFile::Read) {
        PrintReport(err, "cannot read the record of runs \"" + path + "\": " +
                             (report.State == RecordFile::Missing ? "No such file or directory"
                                                                  : report.Reason));
        return false;
    }
    return true;
}

// Runs arrive in ascending order, so dropping the front keeps the newest MaxGroupRuns. Each run
// dropped this way is counted so that SideLines can report it.
void Keep(RunGroup& group, long number, const RunRecord& record) {
    group.Runs.push_back(Grouped(number, record));
    if (group.Runs.size() > MaxGroupRuns) {
        group.Runs.pop_front();
        ++group.OlderLeftOut;
    }
}

// Joins ranges with a bare comma, in the same form the command line takes. RunNumbers joins with
// ", " instead.
std::string NumbersText(const std::vector<std::pair<long, long>>& ranges) {
    std::string text;
    for (const auto& [low, high] : ranges) {
        if (!text.empty()) text += ",";
        text += std::to_string(low);
        if (high > low) {
            text += '-';
            text += std::to_string(high);
        }
    }
    return text;
}

// The newest run of a file, with the number of runs it holds.
struct Newest {
    // Zero means the file held no whole run. Otherwise this is the last run's number, which is
    // also how many whole runs there are.
    long Number = 0;
    RunRecord Record;
};

// Builds a side's group. On failure it sets status to 1 and returns nullopt.
std::optional<RunGroup> ReadSide(const Side& side, std::ostream& err, int& status) {
    RunGroup group;
    group.Path = side.Path;
    // A reason to print; none where the reader printed it already.
    const auto fail = [&](const std::string& why) -> std::optional<RunGroup> {
        if (!why.empty()) PrintReport(err, why);
        status = 1;
        return std::nullopt;
    };
    // Visits every run and keeps the last, so the newest run is found in a single pass.
    const auto find_newest = [&](Newest& newest) {
        return EachRun(side.Path, true, err, [&](long number, RunRecord& record) {
            newest.Number = number;
            newest.Record = std::move(record);
        });
    };
    const std::string quoted = "\"" + side.Path + "\"";
    switch (side.Kind) {
        // count ends as the number of the last run, which is also the total number of runs.
        case Side::Kind::Numbers: {
            long count = 0;
            const auto asked = [&](long number) {
                return std::any_of(side.Ranges.begin(), side.Ranges.end(), [&](const auto& range) {
                    return number >= range.first && number <= range.second;
                });
            };
            if (!EachRun(side.Path, true, err, [&](long number, RunRecord& record) {
                    count = number;
                    if (asked(number)) Keep(group, number, record);
                }))
                return fail("");
            // Every run asked for must be there: the first that is not is named.
            std::optional<long> missing;
            // For each range reaching past count, the first absent run is the larger of its low
            // end and count + 1, and the smallest of these is named. With 10 runs and ranges 3-12
            // and 15, the candidates are 11 and 15, so 11 is reported.
            for (const auto& [low, high] : side.Ranges) {
                if (high > count)
                    missing = std::min(missing.value_or(high), std::max(low, count + 1));
            }
            if (missing)
                return fail(quoted + " holds no run " + std::to_string(*missing) + " (it has " +
                            std::to_string(count) + ")");
            // "run" is used only for a single number; a list or a range gets "runs".
            group.Chosen = (side.Ranges.size() == 1 && side.Ranges[0].first == side.Ranges[0].second
                                ? "run "
                                : "runs ") +
                           NumbersText(side.Ranges);
            return group;
        }
        // Comparing an optional series with a string is false when the run has no series, so such
        // runs never match.
        case Side::Kind::Series: {
            if (!EachRun(side.Path, true, err, [&](long number, RunRecord& record) {
                    if (record.Series == side.Series) Keep(group, number, record);
                }))
                return fail("");
            if (group.Runs.empty())
                return fail(quoted + " holds no run of the series '" + side.Series + "'");
            group.Chosen = "series " + EscapeControls(side.Series);
            return group;
        }
        // The first pass finds the newest run's setting and prints any warnings. The second pass
        // is silent and keeps only comparable runs of that setting. The newest run itself is left
        // out if it is not comparable, so the group can end up empty.
        case Side::Kind::NewestSetting: {
            Newest newest;
            if (!find_newest(newest)) return fail("");
            if (newest.Number == 0) return fail(quoted + " holds no whole run");
            const std::string setting = SettingOf(newest.Record);
            EachRun(side.Path, false, err, [&](long number, RunRecord& record) {
                if (SettingOf(record) != setting) return;
                if (!Comparable(record)) {
                    ++group.NotComparableLeftOut;
                    return;
                }
                Keep(group, number, record);
            });
            group.Chosen = "its runs at " + SettingWords(newest.Record);
            return group;
        }
        // Runs that are not comparable are kept here. A newest run without a series stands alone;
        // otherwise every run of its series is gathered.
        case Side::Kind::NewestSeries: {
            Newest newest;
            if (!find_newest(newest)) return fail("");
            if (newest.Number == 0) return fail(quoted + " holds no whole run");
            if (!newest.Record.Series) {
                Keep(group, newest.Number, newest.Record);
                group.Chosen = "the newest run";
                return group;
            }
            EachRun(side.Path, false, err, [&](long number, RunRecord& record) {
                if (record.Series == newest.Record.Series) Keep(group, number, record);
            });
            group.Chosen = "the newest series, " + EscapeControls(*newest.Record.Series);
            return group;
        }
    }
    // Reached only for a Kind value outside its enumerators.
    return group;
}

// ---- The text --------------------------------------------------------------------------------

std::string RunNumbers(const RunGroup& group) {
    // Collapses runs of consecutive numbers into ranges, relying on the group's ascending order.
    // For example, 3, 4, 5, 8 gives "3-5, 8".
    std::vector<std::pair<long, long>> ranges;
    for (const GroupedRun& run : group.Runs) {
        if (!ranges.empty() && ranges.back().second + 1 == run.Number)
            ranges.back().second = run.Number;
        else
            ranges.emplace_back(run.Number, run.Number);
    }
    std::string text;
    for (const auto& [low, high] : ranges) {
        if (!text.empty()) text += ", ";
        text += std::to_string(low);
        if (high > low) {
            text += '-';
            text += std::to_string(high);
        }
    }
    return text;
}

// An absent or empty text shows as "-".
std::string Shown(const std::optional<std::string>& text) {
    return text && !text->empty() ? EscapeControls(*text) : "-";
}

// The machine a run ran on, as people tell machines apart: processor, cores and threads, memory,
// virtualisation. Two runs whose descriptions differ here ran on different machines.
struct MachineIdentity {
    std::string Processor;
    std::optional<std::int32_t> Cores;
    std::optional<std::int32_t> Threads;
    std::optional<std::int64_t> Memory;
    std::string Virtualisation;
};

// The machine description wins where it has a value. The record's own processor is used as a
// fallback, and so is its logical processor count when that count is positive.
MachineIdentity IdentityOf(const RunRecord& record) {
    const MachineDescription machine = record.Machine.value_or(MachineDescription{});
    MachineIdentity identity;
    identity.Processor = machine.Processor.value_or(record.Processor.value_or(""));
    identity.Cores = machine.Cores;
    identity.Threads = machine.Threads
                           ? machine.Threads
                           : (record.LogicalProcessors > 0 ? std::optional(record.LogicalProcessors)
                                                           : std::nullopt);
    identity.Memory = machine.MemoryBytes;
    identity.Virtualisation = machine.Virtualisation.value_or("");
    return identity;
}

// Processor and virtualisation must match exactly. Cores, threads and memory count only when both
// runs have them. Memory may differ by up to 5 % of the larger value: 16 GiB against 15.5 GiB is
// about 3.1 % apart, so the two still match.
bool SameMachine(const MachineIdentity& x, const MachineIdentity& y) {
    if (x.Processor != y.Processor || x.Virtualisation != y.Virtualisation) return false;
    if (x.Cores && y.Cores && *x.Cores != *y.Cores) return false;
    if (x.Threads && y.Threads && *x.Threads != *y.Threads) return false;
    // A kernel's update moves the memory it reports by a few megabytes.
    if (x.Memory && y.Memory &&
        std::abs(static_cast<double>(*x.Memory - *y.Memory)) >
            0.05 * static_cast<double>(std::max(*x.Memory, *y.Memory)))
        return false;
    return true;
}

// Names the build as version, revision and, when the machine recorded one, build type, as in
// "mirdova V (R, T)".
std::string ProgramBuild(const RunRecord& record) {
    std::string build = "mirdova " + EscapeControls(record.Version);
    build += " (" + Shown(record.Revision);
    if (record.Machine && record.Machine->BuildType)
        build += ", " + EscapeControls(*record.Machine->BuildType);
    return build + ")";
}

// The two lines that name a side's machine, from its newest run.
std::string MachineLines(const RunRecord& record) {
    const MachineDescription machine = record.Machine.value_or(MachineDescription{});
    const MachineIdentity identity = IdentityOf(record);
    std::string line =
        "   machine: " + (identity.Processor.empty() ? std::string("processor not recorded")
                                                     : EscapeControls(identity.Processor));
    if (identity.Cores || identity.Threads) {
        line += "; ";
        if (identity.Cores)
            line += std::to_string(*identity.Cores) + (*identity.Cores == 1 ? " core" : " cores");
        if (identity.Cores && identity.Threads) line += ", ";
        if (identity.Threads)
            line += std::to_string(*identity.Threads) +
                    (*identity.Threads == 1 ? " thread" : " threads");
    }
    if (identity.Memory)
        line += "; " + Fixed(static_cast<double>(*identity.Memory) / (1 << 30), 1) + " GiB";
    line += "; virtualisation " + Shown(machine.Virtualisation) + "\n";
    // The record's video driver stands in when the machine description shows no display driver.
    std::string display = Shown(machine.DisplayDriver);
    if (display == "-") display = Shown(record.VideoDriver);
    line += "            " + Shown(machine.Distribution) + "; kernel " + Shown(record.Kernel) +
            "; display " + display + "; " + ProgramBuild(record) + "\n";
    return line;
}

// The header line gives the run count, the file, how the runs were chosen, their numbers, and the
// times of the oldest and newest runs kept.
std::string SideLines(const char* name, const RunGroup& group) {
    std::string text = std::string(name) + ": ";
    const std::size_t runs = group.Runs.size();
    text += std::to_string(runs) + (runs == 1 ? " run" : " runs") + " of \"" +
            EscapeControls(group.Path) + "\", " + group.Chosen;
    if (runs > 0) {
        text += " (" + (runs == 1 ? "run " : std::string("runs ")) + RunNumbers(group) + ", " +
                Shown(group.Runs.front().Record.Time);
        if (runs > 1) text += " to " + Shown(group.Runs.back().Record.Time);
        text += ")";
    }
    text += "\n";
    if (group.OlderLeftOut > 0)
        text += "   (the newest " + std::to_string(MaxGroupRuns) + "; " +
                std::to_string(group.OlderLeftOut) + " older runs left out)\n";
    if (group.NotComparableLeftOut > 0)
        text += "   (" + std::to_string(group.NotComparableLeftOut) +
                " busy, unknown or resized runs of that setting left out)\n";
    // The setting and machine lines describe the newest run only.
    if (runs > 0) {
        const RunRecord& newest = group.Runs.back().Record;
        text += "   " + SettingWords(newest) + ", clock " + Shown(newest.Clock) + "\n";
        text += MachineLines(newest);
    }
    return text;
}

// The values of a field over a group's runs, each once, in the order first seen.
std::vector<std::string> Distinct(const RunGroup& group,
                                  const std::function<std::string(const RunRecord&)>& field) {
    // A linear search keeps each value once, in the order first seen.
    std::vector<std::string> values;
    for (const GroupedRun& run : group.Runs) {
        std::string value = field(run.Record);
        if (std::find(values.begin(), values.end(), value) == values.end())
            values.push_back(std::move(value));
    }
    return values;
}

// At most four values are shown, followed by an ellipsis when there are more.
std::string Listed(const std::vector<std::string>& values) {
    std::string text;
    for (std::size_t i = 0; i < values.size() && i < 4; ++i) text += (i ? ", " : "") + values[i];
    if (values.size() > 4) text += " …";
    return text;
}

// Why a run is not to be compared, in a few words; empty for a comparable run.
std::string NotComparableWhy(const RunRecord& record) {
    // A resize is reported before anything about conditions, and only the first recorded cause is
    // given.
    if (record.Resized) return "its window changed its size";
    if (!record.Conditions || record.Conditions->Verdict.empty())
        return "its conditions were not recorded";
    const RunConditions& c = *record.Conditions;
    if (c.Verdict == "quiet") return "";
    std::string why = c.Verdict == "busy" ? "busy" : "conditions " + EscapeControls(c.Verdict);
    if (!c.Causes.empty()) why += ": " + EscapeControls(c.Causes.front());
    return why;
}

// A side's median of a number of its runs.
std::optional<double> MedianOf(const RunGroup& group,
                               const std::function<std::optional<double>(const GroupedRun&)>& of) {
    // Absent and non-finite values are dropped before the median is taken.
    std::vector<double> values;
    for (const GroupedRun& run : group.Runs) {
        if (const std::optional<double> value = of(run); value && std::isfinite(*value))
            values.push_back(*value);
    }
    return Quantile(values, 0.5);
}

// The mean of a run's two timings of a reference loop, or the one it has.
std::optional<double> MeanOf(const std::optional<double>& start, const std::optional<double>& end) {
    // With only one of the two timings present, that one is returned as it is.
    if (start && end) return (*start + *end) / 2;
    return start ? start : end;
}

std::optional<double> ReferenceOf(const GroupedRun& run) {
    if (!run.Record.Conditions) return std::nullopt;
    return MeanOf(run.Record.Conditions->ReferenceStart, run.Record.Conditions->ReferenceEnd);
}

std::optional<double> MemoryReferenceOf(const GroupedRun& run) {
    if (!run.Record.Conditions) return std::nullopt;
    return MeanOf(run.Record.Conditions->MemoryReferenceStart,
                  run.Record.Conditions->MemoryReferenceEnd);
}

}  // namespace

// Rates are worked out per test, and the slice length is the median over every test's slices
// pooled together. The slice arrays are then cleared from the stored copy, so a group keeps only
// these summaries.
GroupedRun Grouped(long number, const RunRecord& record) {
    GroupedRun run;
    run.Number = number;
    for (std::size_t k = 0; k < record.Counts.size(); ++k)
        run.Rates.push_back(MeasuredRate(record, k));
    std::vector<double> lengths;
    for (std::size_t k = 0; k < record.SliceSeconds.size(); ++k) {
        for (const double seconds : MeasuredSlices(record.SliceSeconds[k], k))
            lengths.push_back(seconds);
    }
    run.SliceSeconds = Quantile(lengths, 0.5);
    run.Record = record;
    run.Record.Slices = {};
    run.Record.SliceSeconds = {};
    return run;
}

std::string ComparisonText(const RunGroup& a, const RunGroup& b) {
    std::string out = SideLines("A", a) + SideLines("B", b);
    // With an empty side, only the two headers and this line are printed.
    if (a.Runs.empty() || b.Runs.empty()) return out + "nothing to compare\n";
    const RunRecord& newest_a = a.Runs.back().Record;
    const RunRecord& newest_b = b.Runs.back().Record;

    // What makes the sides not comparable, said once above the table.
    std::vector<std::string> reasons;
    // Reports a side whose own runs hold more than one value of a field.
    const auto mixed = [&](const char* name, const RunGroup& group, const char* what,
                           const std::function<std::string(const RunRecord&)>& field) {
        const std::vector<std::string> values = Distinct(group, field);
        if (values.size() > 1)
            reasons.push_back(std::string(name) + " mixes " + what + " (" + Listed(values) + ")");
    };
    for (const auto& [name, group] : {std::pair{"A", &a}, std::pair{"B", &b}}) {
        mixed(name, *group, "screen sizes", ScreenOf);
        mixed(name, *group, "modes", [](const RunRecord& r) { return EscapeControls(r.Mode); });
        mixed(name, *group, "kernel sets",
              [](const RunRecord& r) { return Shown(r.DrawingKernels); });
        std::vector<std::string> runs;
        for (const GroupedRun& run : group->Runs) {
            if (std::string why = NotComparableWhy(run.Record); !why.empty())
                runs.push_back("run " + std::to_string(run.Number) + " " + why);
        }
        if (!runs.empty()) {
            std::string reason = std::string("in ") + name + ", ";
            // At most three runs are named, followed by "and N more".
            for (std::size_t i = 0; i < runs.size() && i < 3; ++i)
                reason += (i ? "; " : "") + runs[i];
            if (runs.size() > 3) reason += "; and " + std::to_string(runs.size() - 3) + " more";
            reasons.push_back(reason);
        }
    }
    // Compares the sides' newest runs only.
    const auto differ = [&](const char* what, const std::string& x, const std::string& y) {
        if (x != y)
            reasons.push_back(std::string("the sides differ in ") + what + " (" + x + " and " + y +
                              ")");
    };
    differ("screen size", ScreenOf(newest_a), ScreenOf(newest_b));
    differ("mode", EscapeControls(newest_a.Mode), EscapeControls(newest_b.Mode));
    differ("drawing kernel set", Shown(newest_a.DrawingKernels), Shown(newest_b.DrawingKernels));
    // A reason here changes only the verdict column to "not comparable"; the rates and ratios are
    // still printed.
    const bool comparable = reasons.empty();
    for (const std::string& reason : reasons) out += "not comparable: " + reason + "\n";

    // What moves a number without making it meaningless: said, and left to the reader.
    const auto warn = [&](const std::string& what) { out += "warning: " + what + "\n"; };
    // Warnings below leave comparable unchanged.
    if (!SameMachine(IdentityOf(newest_a), IdentityOf(newest_b)))
        warn("different machines: every difference includes the machine");
    const auto warn_differ = [&](const char* what, const std::string& x, const std::string& y) {
        if (x != y) warn(std::string("the sides differ in ") + what + " (" + x + " and " + y + ")");
    };
    warn_differ("program build", ProgramBuild(newest_a), ProgramBuild(newest_b));
    warn_differ("clock source", Shown(newest_a.Clock), Shown(newest_b.Clock));
    for (const auto& [name, group] : {std::pair{"A", &a}, std::pair{"B", &b}}) {
        const std::vector<std::string> builds = Distinct(*group, ProgramBuild);
        if (builds.size() > 1)
            warn(std::string(name) + " mixes program builds (" + Listed(builds) + ")");
        std::vector<std::string> machines;
        std::vector<MachineIdentity> seen;
        // Each run is matched against the first identity of every machine seen so far. Processors
        // are listed with "?" when none was recorded.
        for (const GroupedRun& run : group->Runs) {
            const MachineIdentity identity = IdentityOf(run.Record);
            if (std::none_of(seen.begin(), seen.end(),
                             [&](const MachineIdentity& m) { return SameMachine(m, identity); })) {
                seen.push_back(identity);
                machines.push_back(identity.Processor.empty() ? "?"
                                                              : EscapeControls(identity.Processor));
            }
        }
        if (seen.size() > 1) warn(std::string(name) + " mixes machines (" + Listed(machines) + ")");
    }
    // Test counts come from each side's newest run. With 6 tests in A and 8 in B, the warning says
    // "tests 7 to 8 only in B".
    const std::size_t tests_a = newest_a.Counts.size(), tests_b = newest_b.Counts.size();
    const std::size_t tests = std::max(tests_a, tests_b), both = std::min(tests_a, tests_b);
    if (tests_a != tests_b) {
        const std::string only = tests == both + 1 ? "test " + std::to_string(tests)
                                                   : "tests " + std::to_string(both + 1) + " to " +
                                                         std::to_string(tests);
        warn("the sides differ in number of tests (" + std::to_string(tests_a) + " and " +
             std::to_string(tests_b) + "): " + only + " only in " +
             (tests_a > tests_b ? "A" : "B") +
             ", so their totals do not compare; the tests that both have do");
    }
    // The time of day: the clock of the tests steps more coarsely as the day goes on, so that a
    // slice lasts from 0.1000 s after midnight to 0.1094 s in the evening.
    const auto slice_a = MedianOf(a, [](const GroupedRun& r) { return r.SliceSeconds; });
    const auto slice_b = MedianOf(b, [](const GroupedRun& r) { return r.SliceSeconds; });
    // Differences up to 0.5 % pass silently. Slices of 0.1000 s against 0.1094 s are 9.4 % apart,
    // which Percent prints as "9.4 %".
    if (slice_a && slice_b && *slice_a > 0 && std::abs(*slice_b / *slice_a - 1) > 0.005) {
        out += "time of day: the sides' slices lasted " + Fixed(*slice_a, 4) + " s and " +
               Fixed(*slice_b, 4) + " s (medians), so their totals differ by " +
               Percent(std::abs(*slice_b / *slice_a - 1)) +
               " from the time of day alone; the rates, per real second, compare\n";
    }
    // The medians of a reference timing are compared against that loop's tolerance. The seconds
    // are scaled by 1e6 to print microseconds.
    const auto speeds = [&](const std::function<std::optional<double>(const GroupedRun&)>& of,
                            double tolerance, const char* loop) {
        const auto in_a = MedianOf(a, of), in_b = MedianOf(b, of);
        if (in_a && in_b && *in_a > 0 && std::abs(*in_b / *in_a - 1) > tolerance)
            warn(std::string("the machine's own speed differs between the sides: ") + loop +
                 " took " + Fixed(*in_a * 1e6, 0) + " us in A and " + Fixed(*in_b * 1e6, 0) +
                 " us in B (medians); every difference includes it");
    };
    speeds(ReferenceOf, ReferenceTolerance, "a reference loop");
    speeds(MemoryReferenceOf, MemoryReferenceTolerance, "a reference loop over memory");

    // The table: each side's geometric mean rate, the ratio and its interval over the runs.
    const double confidence = ConfidenceOfEach(both);
    // Rows longer than the buffer are cut short by snprintf.
    char line[256];
    std::snprintf(line, sizeof line, "%-6s %10s %10s %7s  %-17s %s\n", "test", "rate A", "rate B",
                  "B/A", "95 % interval", "");
    out += line;
    bool too_few = false;
    // There is a row for every test of either side; tests present on only one side are labelled
    // instead of compared.
    for (std::size_t k = 0; k < tests; ++k) {
        const auto rates_of = [&](const RunGroup& group) {
            std::vector<double> rates;
            for (const GroupedRun& run : group.Runs) {
                // Runs that lack this test, or have no rate for it, add nothing to the test's
                // list.
                if (k < run.Rates.size() && run.Rates[k]) rates.push_back(*run.Rates[k]);
            }
            return rates;
        };
        const std::vector<double> rates_a = rates_of(a), rates_b = rates_of(b);
        std::string ratio = "-", interval = "-",
                    word = k < tests_a ? (k < tests_b ? "" : "only in A") : "only in B";
        if (k < both) {
            if (const auto r = CompareGroupRates(rates_a, rates_b, confidence)) {
                ratio = Fixed(r->Ratio, 3);
                if (r->Low && r->High) interval = Fixed(*r->Low, 3) + " - " + Fixed(*r->High, 3);
                // A single row without an interval is enough to print the advice about run counts
                // below.
                too_few = too_few || !r->Low;
                // The comparable check overrides the word the ratio would give.
                word = !comparable ? "not comparable" : RatioWord(*r);
            } else {
                word = "no rate to compare";
            }
        }
        std::snprintf(line, sizeof line, "%-6zu %10s %10s %7s  %-17s %s\n", k + 1,
                      CompactRate(GeometricMean(rates_a)).c_str(),
                      CompactRate(GeometricMean(rates_b)).c_str(), ratio.c_str(), interval.c_str(),
                      word.c_str());
        std::string row = line;
        while (!row.empty() && row[row.size() - 2] == ' ') row.erase(row.size() - 2, 1);
        out += row;
    }
    // The median totals print 0 for a side with no total, and the ratio appears only when A's
    // median total is positive.
    const auto total_a = MedianOf(a, [](const GroupedRun& r) { return double(r.Record.Total); });
    const auto total_b = MedianOf(b, [](const GroupedRun& r) { return double(r.Record.Total); });
    std::snprintf(line, sizeof line, "%-6s %10.0f %10.0f %7s  (the median totals)\n", "total",
                  total_a.value_or(0), total_b.value_or(0),
                  total_a && *total_a > 0 ? Fixed(*total_b / *total_a, 3).c_str() : "-");
    out += line;
    out +=
        "(rates: each side's geometric mean over its runs, in operations per real second; B/A "
        "above 1: B is faster; the intervals come from Welch's t test over the runs' log rates "
        "and hold together with 95 % confidence)\n";
    // The suggested command takes its size and mode from the newest run of the side with fewer
    // runs; when the counts are equal, that is B.
    if (too_few) {
        const RunRecord& newest = (a.Runs.size() < b.Runs.size() ? a : b).Runs.back().Record;
        out += "no word: deciding needs at least " + std::to_string(MinRunsForWord) +
               " runs on each side (A has " + std::to_string(a.Runs.size()) + ", B has " +
               std::to_string(b.Runs.size()) + "); make them with: mirdova --bench --repeat 5";
        if (newest.Mode == "offscreen") out += " --size " + ScreenOf(newest);
        out += "\n";
    }
    return out;
}

// Returns 2 for a bad command line, 1 when a side cannot be read, and 0 otherwise.
int CompareRecordedRuns(const std::vector<std::string>& arguments,
                        const std::optional<std::string>& own_path, std::ostream& out,
                        std::ostream& err) {
    if (arguments.size() > 2) {
        PrintReport(err, "--compare takes at most two sides, A and B");
        return 2;
    }
    std::vector<Side> sides;
    for (const std::string& argument : arguments) {
        std::string why;
        const std::optional<Side> side = ParseSide(argument, own_path, why);
        if (!side) {
            PrintReport(err, why);
            return 2;
        }
        sides.push_back(*side);
    }
    // Without the user's own record, both sides must be named.
    if (!own_path && sides.size() < 2) {
        PrintReport(err,
                    "no record of runs: no home folder is known (HOME and XDG_STATE_HOME hold "
                    "no absolute path)");
        return 1;
    }
    int status = 0;
    // A failed read leaves status at 1, which is then returned.
    const auto read = [&](const Side& side) {
        std::optional<RunGroup> group = ReadSide(side, err, status);
        return group;
    };
    // With one side named, B is the newest series, or the newest run, of the user's own record.
    // The check above ensures that record's path is known at this point.
    if (!sides.empty()) {
        const std::optional<RunGroup> a = read(sides[0]);
        if (!a) return status;
        Side own_newest;
        own_newest.Kind = Side::Kind::NewestSeries;
        own_newest.Path = own_path.value_or("");
        const std::optional<RunGroup> b = read(sides.size() > 1 ? sides[1] : own_newest);
        if (!b) return status;
        out << ComparisonText(*a, *b);
        return 0;
    }

    // Neither: the newest series (or run) against the earlier runs of its setting, as a group.
    Side newest_side;
    newest_side.Kind = Side::Kind::NewestSeries;
    newest_side.Path = *own_path;
    std::optional<RunGroup> b;
    {
        // A record file that does not exist yet is not an error: the message is printed and the
        // status is 0.
        struct stat info {};
        if (stat(own_path->c_str(), &info) != 0) {
            out << "No runs recorded yet in \"" << EscapeControls(*own_path) << "\".\n";
            return 0;
        }
    }
    b = read(newest_side);
    if (!b) return status;
    // A successful read of this kind holds at least the newest run, so back() has a run to return.
    const RunRecord& newest = b->Runs.back().Record;
    const std::string setting = SettingOf(newest);
    // A takes only runs numbered before B's first run, so the two sides never share a run. It also
    // keeps only comparable runs of the same setting.
    const long first = b->Runs.front().Number;
    RunGroup a;
    a.Path = *own_path;
    a.Chosen = "the earlier runs at " + SettingWords(newest);
    EachRun(*own_path, false, err, [&](long number, RunRecord& record) {
        if (number >= first || SettingOf(record) != setting) return;
        if (!Comparable(record)) {
            ++a.NotComparableLeftOut;
            return;
        }
        Keep(a, number, record);
    });
    // When there is nothing earlier to compare against, this message replaces the table and the
    // status is still 0.
    if (a.Runs.empty()) {
        out << "No earlier quiet run at " << SettingWords(newest) << " to compare "
            << (b->Runs.size() == 1 ? "run " : "runs ") << RunNumbers(*b) << " with.\n";
        return 0;
    }
    out << ComparisonText(a, *b);
    return 0;
}
