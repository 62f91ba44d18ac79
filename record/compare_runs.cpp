// --compare: two recorded runs test by test, with intervals from their slices and warnings.
#include "record/compare_runs.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "base/error.hpp"
#include "record/record_reader.hpp"
#include "record/record_tables.hpp"
#include "record/run_stats.hpp"

namespace {

// Formats with a fixed number of decimals, so Fixed(1.23456, 3) gives "1.235"; text longer than
// the buffer is cut short by snprintf.
std::string Fixed(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Nine digits at most keeps every accepted text below 10^9, so the std::stol calls on it cannot
// overflow; an empty text is not a number.
bool AllDigits(const std::string& text) {
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A run named on the command line: a file, and which of its runs (0: the newest).
struct RunReference {
    std::string path;
    long number = 0;
};

struct FoundRun {
    RunRecord record;
    long number = 0;  // its number among the file's whole runs
};

// The run of the reference, or the reason it cannot be had (status 1: the file cannot be read).
std::optional<FoundRun> FindRun(const RunReference& ref, std::ostream& err, int& status) {
    // ReadRecords calls the first callback once per whole run in file order, and number counts
    // them. With ref.number 0, every run overwrites found, so the last one read (the newest) is
    // kept; with N, only the Nth is kept.
    std::optional<FoundRun> found;
    long number = 0;
    const RecordFileReport report = ReadRecords(
        ref.path,
        [&](long, RunRecord& record) {
            ++number;
            if (ref.number == 0 || number == ref.number)
                found = FoundRun{std::move(record), number};
        },
        [&](const std::string& warning) { PrintReport(err, "\"" + ref.path + "\" " + warning); });
    // status is set to 1 only on failure; on success the caller's status is left as it was.
    if (report.state != RecordFile::Read) {
        PrintReport(err,
                    "cannot read the record of runs \"" + ref.path + "\": " +
                        (report.state == RecordFile::Missing ? "no such file" : report.reason));
        status = 1;
        return std::nullopt;
    }
    // The message gives the count of runs read, so asking for run 5 of a file with 3 reads "holds
    // no run 5 (it has 3)".
    if (!found) {
        PrintReport(err, "\"" + ref.path + "\" holds " +
                             (ref.number == 0 ? "no whole run"
                                              : "no run " + std::to_string(ref.number) +
                                                    " (it has " + std::to_string(number) + ")"));
        status = 1;
    }
    return found;
}

// Checked in this order: all digits, then PATH:N, then a plain path. The all-digits case needs the
// user's own record, so "3" is run 3 there and never a file named 3.
std::optional<RunReference> ParseReference(const std::string& argument,
                                           const std::optional<std::string>& own_path,
                                           std::string& why) {
    struct stat info {};
    if (AllDigits(argument)) {
        if (!own_path) {
            why =
                "no record of runs of this user is known (HOME and XDG_STATE_HOME hold no "
                "absolute path)";
            return std::nullopt;
        }
        // The digit check lets "0" and "000" through; both parse to 0 and are refused here.
        if (std::stol(argument) < 1) {
            why = "a run's number starts at 1: '" + argument + "'";
            return std::nullopt;
        }
        return RunReference{*own_path, std::stol(argument)};
    }
    const std::size_t colon = argument.rfind(':');
    // The text is split at its last colon only when no file of that full name exists, so an
    // existing file named "a:2" stays a path. colon > 0 keeps ":2" whole. "runs:2" with no such
    // file gives path "runs" and run 2; "runs:x" falls through and is taken as a path.
    if (colon != std::string::npos && colon > 0 && stat(argument.c_str(), &info) != 0) {
        const std::string number = argument.substr(colon + 1);
        if (AllDigits(number) && std::stol(number) >= 1)
            return RunReference{argument.substr(0, colon), std::stol(number)};
    }
    // A leading dash is refused, so a mistyped option is not read as a file name.
    if (argument.empty() || argument.starts_with("-")) {
        why = "not a run: '" + argument + "' (give N, PATH or PATH:N)";
        return std::nullopt;
    }
    return RunReference{argument, 0};
}

std::string RunName(const std::string& path, const FoundRun& run) {
    return "run " + std::to_string(run.number) + " of \"" + EscapeControls(path) + "\" (" +
           EscapeControls(run.record.time) + ", " + ScreenOf(run.record) + ", " +
           EscapeControls(run.record.mode) + ")";
}

}  // namespace

// One row per test index up to the longer run's count. Each row is formatted into the 256-byte
// buffer, so an overlong row is cut short rather than overflowing.
std::string ComparisonTable(const RunRecord& a, const std::string& name_a, const RunRecord& b,
                            const std::string& name_b) {
    std::string out = "A: " + name_a + "\nB: " + name_b + "\n";
    char line[256];
    std::snprintf(line, sizeof line, "%-6s %10s %10s %7s  %-17s %s\n", "test", "rate A", "rate B",
                  "B/A", "95 % interval", "");
    out += line;
    const std::size_t tests = std::max(a.counts.size(), b.counts.size());
    bool any_without_samples = false;
    for (std::size_t k = 0; k < tests; ++k) {
        const auto rate_of = [&](const RunRecord& r) -> std::optional<double> {
            // A run with fewer rates than tests gives no rate for the missing ones, and
            // CompactRate shows that.
            return k < r.rates.size() ? r.rates[k] : std::nullopt;
        };
        // A test of one run only (a record of another version) is shown, not compared.
        std::string ratio = "-", interval = "-",
                    word = k < a.counts.size() ? "only in run A" : "only in run B";
        if (k < a.counts.size() && k < b.counts.size()) {
            const bool samples = k < a.slices.size() && k < b.slices.size();
            // The interval needs slice samples on both sides. When CompareRates returns no result,
            // the row keeps "-" for ratio and interval.
            if (samples) {
                if (const auto r = CompareRates(a.slices[k], a.sliceSeconds[k], b.slices[k],
                                                b.sliceSeconds[k])) {
                    ratio = Fixed(r->ratio, 3);
                    interval = Fixed(r->low, 3) + " - " + Fixed(r->high, 3);
                    word = RatioWord(*r);
                } else {
                    word = "no rate to compare";
                }
            } else {
                any_without_samples = true;
                word = "no slice samples";
                // Without slices, the ratio falls back to raw counts: counts 200 in A and 300 in B
                // give "1.500". A zero count in A leaves "-".
                if (a.counts[k] > 0)
                    ratio = Fixed(static_cast<double>(b.counts[k]) / a.counts[k], 3);
            }
        }
        std::snprintf(line, sizeof line, "%-6zu %10s %10s %7s  %-17s %s\n", k + 1,
                      CompactRate(rate_of(a)).c_str(), CompactRate(rate_of(b)).c_str(),
                      ratio.c_str(), interval.c_str(), word.c_str());
        out += line;
    }
    // The totals' ratio is printed even when the test counts differ; the warning below says it
    // does not compare.
    std::snprintf(line, sizeof line, "%-6s %10d %10d %7s\n", "total", a.total, b.total,
                  a.total > 0 ? Fixed(static_cast<double>(b.total) / a.total, 3).c_str() : "-");
    out += line;
    out +=
        "(rates in operations per real second; B/A above 1: B is faster; the interval is a "
        "bootstrap over the slices)\n";
    if (any_without_samples)
        out += "note: a run recorded before slice samples were kept is compared by its counts\n";

    const auto warn = [&](const std::string& what) { out += "warning: " + what + "\n"; };
    // The texts are compared raw and escaped only for display. A missing optional field is shown
    // as "-", so two missing values count as equal.
    const auto differ = [&](const char* what, const std::string& x, const std::string& y) {
        if (x != y)
            warn("the two runs differ in " + std::string(what) + " (" + EscapeControls(x) +
                 " and " + EscapeControls(y) + ")");
    };
    differ("screen size", ScreenOf(a), ScreenOf(b));
    differ("mode", a.mode, b.mode);
    differ("drawing kernel set", a.drawingKernels.value_or("-"), b.drawingKernels.value_or("-"));
    differ("clock source", a.clock.value_or("-"), b.clock.value_or("-"));
    differ("program version", a.version, b.version);
    if (a.counts.size() != b.counts.size()) {
        const std::size_t both = std::min(a.counts.size(), b.counts.size());
        // With 12 tests in A and 10 in B, both is 10 and tests is 12, giving "tests 11 to 12";
        // with 11 in A it is "test 11".
        const std::string only = tests == both + 1 ? "test " + std::to_string(tests)
                                                   : "tests " + std::to_string(both + 1) + " to " +
                                                         std::to_string(tests);
        warn("the two runs differ in number of tests (" + std::to_string(a.counts.size()) +
             " and " + std::to_string(b.counts.size()) + "): " + only + " only in run " +
             (a.counts.size() > b.counts.size() ? "A" : "B") +
             ", so their totals do not compare; the tests that both have do");
    }
    if (a.Busy()) warn("run A's conditions were busy: its scores are not comparable");
    if (b.Busy()) warn("run B's conditions were busy: its scores are not comparable");
    if (a.resized) warn("run A's window changed its size during the run");
    if (b.resized) warn("run B's window changed its size during the run");
    return out;
}

// Returns 2 for a malformed command line, 1 when a record or run cannot be had, and 0 once a table
// or a "nothing to compare" message is written. No arguments compare the newest run with the best
// earlier one; one argument compares it with the newest run of the user's own record; two compare
// the two named runs.
int CompareRecordedRuns(const std::vector<std::string>& arguments,
                        const std::optional<std::string>& own_path, std::ostream& out,
                        std::ostream& err) {
    if (arguments.size() > 2) {
        PrintReport(err, "--compare takes at most two runs");
        return 2;
    }
    std::vector<RunReference> refs;
    for (const std::string& argument : arguments) {
        std::string why;
        const std::optional<RunReference> ref = ParseReference(argument, own_path, why);
        if (!ref) {
            PrintReport(err, why);
            return 2;
        }
        refs.push_back(*ref);
    }
    // Without the user's record, only two explicit paths can work. Digit arguments were already
    // refused in ParseReference.
    if (!own_path && refs.size() < 2) {
        PrintReport(err,
                    "no record of runs: no home folder is known (HOME and XDG_STATE_HOME hold "
                    "no absolute path)");
        return 1;
    }
    int status = 0;
    if (refs.empty()) {
        // The newest run against the best earlier one of the same screen size and mode.
        std::optional<FoundRun> newest;
        // The first pass keeps only the last run and numbers it by counting, so newest->number
        // ends as the count of whole runs.
        const RecordFileReport report = ReadRecords(
            *own_path,
            [&](long, RunRecord& record) {
                const long number = newest ? newest->number + 1 : 1;
                newest = FoundRun{std::move(record), number};
            },
            [&](const std::string& warning) {
                PrintReport(err, "\"" + *own_path + "\" " + warning);
            });
        if (report.state != RecordFile::Read) {
            PrintReport(err, "cannot read the record of runs \"" + *own_path + "\": " +
                                 (report.state == RecordFile::Missing ? "no runs recorded yet"
                                                                      : report.reason));
            return 1;
        }
        if (!newest) {
            out << "No whole run recorded in \"" << EscapeControls(*own_path) << "\".\n";
            return 0;
        }
        std::optional<FoundRun> best;
        long number = 0;
        // The second pass reads the file again and ignores its report and warnings, since the
        // first pass already printed them. It skips the newest run itself, resized runs, and runs
        // of another screen size or mode.
        ReadRecords(
            *own_path,
            [&](long, RunRecord& record) {
                ++number;
                if (number >= newest->number || record.resized ||
                    ScreenOf(record) != ScreenOf(newest->record) ||
                    record.mode != newest->record.mode)
                    return;
                // The strict comparison keeps the earlier run when totals tie.
                if (!best || record.total > best->record.total)
                    best = FoundRun{std::move(record), number};
            },
            [](const std::string&) {});
        if (!best) {
            out << "No earlier run at " << ScreenOf(newest->record) << " ("
                << EscapeControls(newest->record.mode) << ") to compare run " << newest->number
                << " with.\n";
            return 0;
        }
        out << ComparisonTable(best->record, RunName(*own_path, *best) + ", the best earlier",
                               newest->record, RunName(*own_path, *newest) + ", the newest");
        return 0;
    }
    // A single argument becomes run A and the newest run of the user's own record becomes B.
    // own_path is set here because the check above refused a single reference without it.
    if (refs.size() == 1) refs.push_back(RunReference{*own_path, 0});
    const std::optional<FoundRun> a = FindRun(refs[0], err, status);
    // When A cannot be found, status is already 1 and B is not read.
    if (!a) return status;
    const std::optional<FoundRun> b = FindRun(refs[1], err, status);
    if (!b) return status;
    out << ComparisonTable(a->record, RunName(refs[0].path, *a), b->record,
                           RunName(refs[1].path, *b));
    return 0;
}
