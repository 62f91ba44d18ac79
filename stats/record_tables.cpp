// The record of runs as people read it: the table after a run and --results' three forms.
#include "stats/record_tables.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "probe/run_conditions.hpp"
#include "record/record_reader.hpp"
#include "stats/run_stats.hpp"

namespace {

// Screen sizes past this many are not given a best mark: a file made to hold a million sizes
// would otherwise take its memory.
constexpr std::size_t MaxBestSizes = 100000;

using Row = std::vector<std::string>;

// The columns a text takes on a terminal: its characters (UTF-8 lead bytes).
std::size_t Columns(const std::string& text) {
    // A character is counted by its lead byte: bytes of the form 10xxxxxx continue a UTF-8
    // sequence and are skipped, so "é" (two bytes) counts as one column. A wide character still
    // counts as one.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Columns padded to their widest cell: numbers to the right, texts to the left; the last column
// is not padded.
void Widen(std::vector<std::size_t>& widths, const Row& row) {
    // New columns start at width zero. Widths only ever grow, so every row widened before laying
    // out shares one set of widths.
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Columns(row[i]));
}

std::string Laid(const Row& row, const std::vector<std::size_t>& widths,
                 const std::vector<bool>& right) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
        // Laid reads widths[i] unchecked, so widths must already be as long as the row. The min
        // keeps the unsigned subtraction from wrapping when a cell is wider than its recorded
        // width; such a cell simply gets no padding.
        const std::size_t pad = widths[i] - std::min(widths[i], Columns(row[i]));
        if (i > 0) line += "  ";
        // Columns past the end of right are laid out left-aligned.
        const bool to_right = i < right.size() && right[i];
        if (to_right) line.append(pad, ' ');
        line += row[i];
        // A left-aligned last column is not padded, and the trailing spaces of any row are trimmed
        // below. A right-aligned last column still gets its leading padding.
        if (!to_right && i + 1 < row.size()) line.append(pad, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line + "\n";
}

std::string Shown(const std::optional<std::string>& text) {
    // A missing and an empty text both show as "-". Any other text has its control characters
    // escaped before it reaches the terminal.
    return text && !text->empty() ? EscapeControls(*text) : "-";
}

std::string SpreadText(const std::optional<double>& spread) {
    if (!spread) return "-";
    // The spread is a fraction shown as a percentage with one decimal: 0.034 becomes "3.4 %",
    // followed by SpreadFlag's mark when it gives one.
    std::string text = Fixed(100 * *spread, 1);
    text += " %";
    const std::string flag = SpreadFlag(spread);
    if (!flag.empty()) {
        text += ' ';
        text += flag;
    }
    return text;
}

std::optional<double> At(const std::vector<std::optional<double>>& values, std::size_t i) {
    // A record with fewer rates, spreads or test times than the table has test columns gets
    // nullopt for the rest, which the callers show as "-" or as an empty CSV cell.
    return i < values.size() ? values[i] : std::nullopt;
}

std::string BestKey(const RunRecord& record) {
    // The key joins screen size and mode, for example "1920x1080 window", so the best total is
    // kept apart for each pair.
    return ScreenOf(record) + " " + record.Mode;
}

// The table's head and one run's row.
Row Head(std::size_t tests) {
    // The fifth column, with an empty title, holds the best mark. Head and RightAligned must list
    // the same columns in the same order: 7 fixed, two per test, then 7 more.
    Row row = {"#", "time", "screen", "total", "", "conditions", "series"};
    for (std::size_t k = 1; k <= tests; ++k) row.push_back("test " + std::to_string(k));
    for (std::size_t k = 1; k <= tests; ++k) row.push_back("rate " + std::to_string(k));
    for (const char* title :
         {"seconds", "driver", "kernels", "clock", "cpus", "kernel", "processor"})
        row.push_back(title);
    return row;
}

std::vector<bool> RightAligned(std::size_t tests) {
    std::vector<bool> right = {true, false, false, true, false, false, false};
    // The 2*tests+1 right-aligned entries cover the counts, the rates and the "seconds" column
    // that follows them. Of the last six, only "cpus" is right-aligned.
    right.insert(right.end(), 2 * tests + 1, true);
    right.insert(right.end(), {false, false, false, true, false, false});
    return right;
}

// The conditions cell says "resized" before any verdict, because a resized run is marked that way
// whatever its conditions were. Test columns beyond the run's own counts show "-".
Row RecordRow(long number, const RunRecord& record, std::size_t tests, bool best) {
    Row row = {std::to_string(number),
               Shown(record.Time),
               ScreenOf(record),
               std::to_string(record.Total),
               best ? "*" : "",
               record.Resized      ? "resized"
               : record.Conditions ? EscapeControls(record.Conditions->Verdict)
                                   : "-",
               Shown(record.Series)};
    for (std::size_t k = 0; k < tests; ++k)
        row.push_back(k < record.Counts.size() ? std::to_string(record.Counts[k]) : "-");
    for (std::size_t k = 0; k < tests; ++k)
        row.push_back(CompactRate(At(record.Rates, k)) + SpreadFlag(At(record.Spread, k)));
    for (const std::string& cell :
         {Fixed(record.Seconds, 2), Shown(record.VideoDriver), Shown(record.DrawingKernels),
          Shown(record.Clock),
          record.LogicalProcessors > 0 ? std::to_string(record.LogicalProcessors) : "-",
          Shown(record.Kernel), Shown(record.Processor)}) {
        row.push_back(cell);
    }
    return row;
}

// A text as a CSV cell: control characters escaped, quoted where it holds a separator or a quote,
// and a text that a spreadsheet would take for a formula (=, +, -, @, a tab or a carriage return
// first) led by an apostrophe, so that it stays a text. Numbers are written by CsvNumber.
std::string CsvCell(const std::string& text) {
    std::string shown = EscapeControls(text);
    // The formula check looks at the raw text's first character, before escaping, and the
    // apostrophe goes in front of the escaped text. For example, "-3" becomes "'-3".
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
        shown = "'" + shown;
    // Quoting is decided on the escaped text. Inside the quotes each quote is doubled, so a"b is
    // written as "a""b".
    if (shown.find_first_of(",\"\n") == std::string::npos) return shown;
    std::string quoted = "\"";
    for (char c : shown) quoted += c == '"' ? "\"\"" : std::string(1, c);
    return quoted + "\"";
}

std::string CsvNumber(const std::optional<double>& value) {
    // A missing, infinite or NaN value leaves the cell empty. Other values get six decimals.
    return value && std::isfinite(*value) ? Fixed(*value, 6) : "";
}

template <class T>
std::string CsvWhole(const std::optional<T>& value) {
    return value ? std::to_string(*value) : "";
}

// CsvRow fills exactly these columns in exactly this order: 8 fixed, four groups of one per test,
// then 30 more. A column added to one must be added to the other at the same place.
Row CsvHead(std::size_t tests) {
    Row row = {"number", "time", "version", "mode", "width", "height", "resized", "total"};
    for (const char* series : {"count", "rate", "spread", "test_seconds"}) {
        for (std::size_t k = 1; k <= tests; ++k) row.push_back(series + std::to_string(k));
    }
    for (const char* title : {"verdict",
                              "others_cpu",
                              "seconds",
                              "drawing_kernels",
                              "clock",
                              "video_driver",
                              "logical_processors",
                              "kernel",
                              "processor",
                              "self_test",
                              "causes",
                              "own_cpu",
                              "overruns",
                              "throttled_periods",
                              "steal",
                              "cpu_pressure",
                              "iowait",
                              "reference_start",
                              "reference_end",
                              "memory_reference_start",
                              "memory_reference_end",
                              "kernel_clock_source",
                              "cores",
                              "threads",
                              "memory_bytes",
                              "virtualisation",
                              "distribution",
                              "build_type",
                              "revision",
                              "series"})
        row.push_back(title);
    return row;
}

Row CsvRow(long number, const RunRecord& r, std::size_t tests) {
    Row row = {std::to_string(number),       CsvCell(r.Time),
               CsvCell(r.Version),           CsvCell(r.Mode),
               std::to_string(r.Width),      std::to_string(r.Height),
               r.Resized ? "true" : "false", std::to_string(r.Total)};
    for (std::size_t k = 0; k < tests; ++k)
        row.push_back(k < r.Counts.size() ? std::to_string(r.Counts[k]) : "");
    for (std::size_t k = 0; k < tests; ++k) row.push_back(CsvNumber(At(r.Rates, k)));
    for (std::size_t k = 0; k < tests; ++k) row.push_back(CsvNumber(At(r.Spread, k)));
    for (std::size_t k = 0; k < tests; ++k) row.push_back(CsvNumber(At(r.TestSeconds, k)));
    // A run without conditions is read through a default RunConditions, so the same code fills its
    // cells. Only the verdict tests whether conditions were recorded at all.
    const RunConditions c = r.Conditions.value_or(RunConditions{});
    row.push_back(r.Conditions ? CsvCell(c.Verdict) : "");
    row.push_back(CsvNumber(c.OthersCpu));
    // The run's length gets three decimals here, where other numbers get CsvNumber's six.
    row.push_back(Fixed(r.Seconds, 3));
    for (const auto& text : {r.DrawingKernels, r.Clock, r.VideoDriver})
        row.push_back(CsvCell(text.value_or("")));
    // Unlike the table, which shows "-" for a count of zero, the CSV writes the count as it
    // stands, 0 included.
    row.push_back(std::to_string(r.LogicalProcessors));
    row.push_back(CsvCell(r.Kernel.value_or("")));
    row.push_back(CsvCell(r.Processor.value_or("")));
    row.push_back(CsvCell(r.SelfTest));
    std::string causes;
    // Causes are joined with "; ", so {"a", "b"} becomes "a; b"; no causes give an empty cell.
    for (const std::string& cause : c.Causes) causes += (causes.empty() ? "" : "; ") + cause;
    row.push_back(CsvCell(causes));
    row.push_back(CsvNumber(c.OwnCpu));
    row.push_back(CsvWhole(c.Overruns));
    row.push_back(CsvWhole(c.ThrottledPeriods));
    for (const auto& value : {c.Steal, c.CpuPressure, c.Iowait, c.ReferenceStart, c.ReferenceEnd,
                              c.MemoryReferenceStart, c.MemoryReferenceEnd})
        row.push_back(CsvNumber(value));
    row.push_back(CsvCell(c.KernelClockSource.value_or("")));
    const MachineDescription m = r.Machine.value_or(MachineDescription{});
    row.push_back(CsvWhole(m.Cores));
    row.push_back(CsvWhole(m.Threads));
    row.push_back(CsvWhole(m.MemoryBytes));
    for (const auto& text : {m.Virtualisation, m.Distribution, m.BuildType, r.Revision, r.Series})
        row.push_back(CsvCell(text.value_or("")));
    return row;
}

std::string Joined(const Row& row, const char* between) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) line += (i ? between : "") + row[i];
    return line;
}

}  // namespace

std::string Fixed(double value, int decimals) {
    char text[48];
    // The value is rounded by printf's %f with the given number of decimals, so Fixed(3.14159, 2)
    // gives "3.14".
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string CompactRate(const std::optional<double>& rate) {
    if (!rate || !std::isfinite(*rate)) return "-";
    static constexpr struct {
        double Scale;
        const char* Unit;
    } Units[] = {{1e9, "G"}, {1e6, "M"}, {1e3, "k"}};
    for (const auto& [scale, unit] : Units) {
        // The first unit whose scale the rate reaches after rounding is used. For example, 999600
        // is at least 999500, so it becomes 0.9996 M, printed as "1.00M" rather than "999.60k".
        // Rates below 999.5 have no unit and are printed as whole numbers.
        if (*rate >= scale * 0.9995) {
            const double value = *rate / scale;
            // The decimals keep about three significant digits: 12345 becomes 12.345k, printed as
            // "12.3k", and 150000 is printed as "150k".
            return Fixed(value, value >= 99.95 ? 0 : value >= 9.995 ? 1 : 2) + unit;
        }
    }
    return Fixed(*rate, 0);
}

std::string ScreenOf(const RunRecord& record) {
    return std::to_string(record.Width) + "x" + std::to_string(record.Height);
}

std::string RunTable(const RunRecord& record) {
    std::vector<Row> rows;
    for (std::size_t k = 0; k < record.Counts.size(); ++k) {
        // Each count gets a row. Its rate and spread come through At, so they show "-" when the
        // record holds fewer of them.
        rows.push_back({"Test(" + std::to_string(k + 1) + "):", std::to_string(record.Counts[k]),
                        CompactRate(At(record.Rates, k)) + "/s",
                        "spread " + SpreadText(At(record.Spread, k))});
    }
    rows.push_back({"Total:", std::to_string(record.Total)});
    std::vector<std::size_t> widths;
    for (const Row& row : rows) Widen(widths, row);
    std::string out =
        "MIR-DOVA " + EscapeControls(record.Version) + " run of " + Shown(record.Time) + " at " +
        std::to_string(record.Width) + " x " + std::to_string(record.Height) +
        (record.Mode == "window" ? "" : " (" + EscapeControls(record.Mode) + ")") + ":\n";
    // Label and spread are left-aligned and count and rate right-aligned; the Total row fills only
    // the first two columns.
    for (const Row& row : rows) out += Laid(row, widths, {false, true, true, false});
    if (record.Resized) {
        out += "the window's size changed during the run (from " +
               std::to_string(record.StartWidth) + " x " + std::to_string(record.StartHeight) +
               "): compare it with no other run\n";
    }
    // The line that describes the conditions is escaped like every other text taken from the
    // record.
    if (record.Conditions) out += EscapeControls(ConditionsLine(*record.Conditions)) + "\n";
    return out;
}

// What the writers share while --results writes.
struct ResultsOutput {
    ResultsOutput(std::ostream& to, std::string shown_path)
        : Out(to), Path(std::move(shown_path)) {}

    // Out is a reference, so a ResultsOutput must not outlive the stream it was given.
    std::ostream& Out;
    std::string Path;
    std::size_t Tests = 0;  // the columns of tests
    long Records = 0;       // whole runs in the record
    long LeftOut = 0;       // older runs a table left out
    std::vector<std::size_t> Widths;
    // Best holds only runs that were not resized and at most MaxBestSizes keys. A size seen after
    // the cap is never marked. IsBest compares totals for equality, so runs tied for the best
    // total are all marked.
    std::map<std::string, std::int32_t> Best;  // the best total of each screen size and mode
    long Written = 0;

    bool IsBest(const RunRecord& record) const {
        const auto found = Best.find(BestKey(record));
        return !record.Resized && found != Best.end() && found->second == record.Total;
    }
};

namespace {

// Each writer has a name, a description, and functions for a missing file, the start, each run and
// the end, plus an optional Measure. Only the table has a Measure, and PrintRecordedRuns uses that
// to choose its path. The first entry is the default.
constexpr ResultsWriter Writers[] = {
    {"table", "columns (the default)",
     [](ResultsOutput& o) { o.Out << "No runs recorded yet in \"" << o.Path << "\".\n"; },
     [](ResultsOutput& o) {
         // The file was read but held no whole run, so no head is written.
         if (o.Records == 0) {
             o.Out << "No whole run recorded in \"" << o.Path << "\".\n";
             return;
         }
         o.Out << "Runs recorded in \"" << o.Path
               << "\", newest last; * the best total at its screen size and mode (a record, not "
                  "a basis for comparison: --compare compares groups of runs):\n";
         const Row head = Head(o.Tests);
         // The head is widened only here, after Measure has already widened the columns for every
         // row to be written.
         Widen(o.Widths, head);
         o.Out << Laid(head, o.Widths, RightAligned(o.Tests));
     },
     [](ResultsOutput& o, long number, const RunRecord& record) {
         // IsBest can be asked here because the first pass has finished filling Best before any
         // row is written.
         o.Out << Laid(RecordRow(number, record, o.Tests, o.IsBest(record)), o.Widths,
                       RightAligned(o.Tests));
     },
     [](ResultsOutput& o) {
         if (o.LeftOut > 0)
             o.Out << "(" << o.LeftOut << " older run" << (o.LeftOut == 1 ? "" : "s")
                   << " left out; --all shows every run)\n";
     },
     [](ResultsOutput& o, const RunRecord& record) {
         // Room for the best's mark on every row: the best is known only after the last run.
         Widen(o.Widths, RecordRow(0, record, record.Counts.size(), true));
     }},
    {"json", "an array of the records", [](ResultsOutput& o) { o.Out << "[]\n"; },
     [](ResultsOutput& o) { o.Out << "["; },
     [](ResultsOutput& o, long, const RunRecord& record) {
         // RecordLine's last character is dropped, so the separator written before each record
         // decides the layout. The first record follows "[" on a new line and later ones follow
         // ",\n".
         std::string line = RecordLine(record, true);
         line.pop_back();
         o.Out << (o.Written > 0 ? ",\n" : "\n") << line;
     },
     [](ResultsOutput& o) { o.Out << (o.Written > 0 ? "\n]\n" : "]\n"); }},
    {"csv", "a row a run, with a head",
     [](ResultsOutput& o) { o.Out << Joined(CsvHead(o.Tests), ",") << "\n"; },
     [](ResultsOutput& o) { o.Out << Joined(CsvHead(o.Tests), ",") << "\n"; },
     [](ResultsOutput& o, long number, const RunRecord& record) {
         o.Out << Joined(CsvRow(number, record, o.Tests), ",") << "\n";
     },
     [](ResultsOutput&) {}},
};

}  // namespace

std::span<const ResultsWriter> ResultsWriters() {
    return Writers;
}

const ResultsWriter* FindResultsWriter(std::string_view name) {
    // Writers are matched by exact name. An unknown name gives nullptr, and PrintRecordedRuns then
    // falls back to the table.
    for (const ResultsWriter& writer : Writers)
        if (writer.Name == name) return &writer;
    return nullptr;
}

int PrintRecordedRuns(const std::optional<std::string>& path, const ResultsOptions& options,
                      std::ostream& out, std::ostream& err) {
    // Without a path there is no file to read. The status is 1, as it is for an unreadable record.
    if (!path) {
        PrintReport(err,
                    "no record of runs: no home folder is known (HOME and XDG_STATE_HOME hold "
                    "no absolute path)");
        return 1;
    }
    const ResultsWriter& writer = options.Writer ? *options.Writer : Writers[0];
    ResultsOutput output(out, *path);
    // The requested number of test columns is a floor: the first pass only raises it to the most
    // counts any run has.
    output.Tests = options.Tests;
    const auto warn = [&](const std::string& warning) {
        PrintReport(err, "\"" + *path + "\" " + warning);
    };

    // The first pass: how many runs, how many tests, the best total of each screen size and mode,
    // and what a table needs to lay its columns out: the newest runs that fit, or every row.
    const bool newest_only = writer.Measure && options.Lines > 0;
    std::deque<std::pair<long, RunRecord>> newest;
    const RecordFileReport report = ReadRecords(
        *path,
        [&](long, RunRecord& record) {
            // Records also numbers the kept runs, so each number is the run's place among the
            // file's whole runs.
            ++output.Records;
            output.Tests = std::max(output.Tests, record.Counts.size());
            if (!record.Resized) {
                const auto found = output.Best.find(BestKey(record));
                if (found != output.Best.end()) {
                    found->second = std::max(found->second, record.Total);
                } else if (output.Best.size() < MaxBestSizes) {
                    output.Best.emplace(BestKey(record), record.Total);
                }
            }
            if (newest_only) {
                newest.emplace_back(output.Records, std::move(record));
                if (newest.size() > options.Lines) newest.pop_front();
            } else if (writer.Measure) {
                writer.Measure(output, record);
            }
        },
        warn);
    // A missing file is not an error: the writer's empty form is written and the status is 0.
    if (report.State == RecordFile::Missing) {
        output.Tests = options.Tests;
        writer.Empty(output);
        return 0;
    }
    if (report.State == RecordFile::Unreadable) {
        PrintReport(err, "cannot read the record of runs \"" + *path + "\": " + report.Reason);
        return 1;
    }
    if (newest_only) {
        // Only the kept runs are measured, so the columns fit them alone, and one pass is enough
        // because they are held in memory.
        for (const auto& [number, record] : newest) writer.Measure(output, record);
        output.LeftOut = output.Records - static_cast<long>(newest.size());
        writer.Begin(output);
        for (const auto& [number, record] : newest) {
            writer.Run(output, number, record);
            ++output.Written;
        }
        writer.End(output);
        return 0;
    }
    // Without a limit, or for a writer with no Measure, no run is held in memory: the file is read
    // a second time and streamed. The first pass has already given the table every row's width.
    writer.Begin(output);
    // The second pass writes every run as it reads it.
    long number = 0;
    const RecordFileReport again = ReadRecords(
        *path,
        [&](long, RunRecord& record) {
            // Numbers count up from 1 in reading order and do not use the reader's own number. The
            // second pass drops warnings because the first pass already reported them.
            writer.Run(output, ++number, record);
            ++output.Written;
        },
        [](const std::string&) {});
    writer.End(output);
    // End has already been written for the runs that were read when a failed second read is
    // reported with status 1.
    if (again.State != RecordFile::Read) {
        PrintReport(err, "cannot read the record of runs \"" + *path + "\" again: " + again.Reason);
        return 1;
    }
    return 0;
}
