// The report of one or several records of runs (one from each machine, say) as one self-contained
// HTML page: per screen size, mode and kernel set, each record's runs as the median of their rates
// with the range between runs, the comparison of every record with the first, the totals over
// time and the runs' machines and conditions. Inline SVG, no script, nothing fetched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "record/run_record.hpp"

// What the page keeps of a record, so that a record of any length is read in bounded memory:
// per setting (screen size, mode and kernel set) the newest runs whole, the newest quiet runs'
// rates, the best, and the newest totals; the settings past the first few are counted only.
inline constexpr std::size_t ReportRunsPerGroup = 50;
inline constexpr std::size_t ReportTotalsPerGroup = 1000;
inline constexpr std::size_t ReportGroups = 12;
// At most this many records side by side.
inline constexpr std::size_t ReportSources = 8;
// Tests past this many (a record of another program's version) are neither kept nor charted.
inline constexpr std::size_t ReportTests = 16;
// A text from a record is shown up to this many bytes, then "…"; a record's list of causes up to
// this many entries.
inline constexpr std::size_t ReportTextBytes = 160;
inline constexpr std::size_t ReportCauses = 6;

// The text for an HTML page, in an element or in a quoted attribute: control characters and the
// marks that turn the text's direction shown as escapes (\x1B, \u202E), then &, <, >, " and '
// as character references.
std::string HtmlText(std::string_view text);

// One run as the page shows it: its record without the slices (texts cut), and each test's rate
// from its measured slices.
struct ReportRun {
    long Number = 0;  // the run's number in the record, as --results counts
    RunRecord Record;
    std::vector<std::optional<double>> Rates;
};

// One point of the totals over time.
struct TotalPoint {
    long Number = 0;
    std::int32_t Total = 0;
    bool Busy = false;  // busy or unknown: not comparable
    bool Resized = false;
};

// The runs of one record at one setting.
struct ReportGroup {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::string Mode;
    std::string Kernels;
    long Runs = 0;
    std::deque<ReportRun> Newest;  // oldest first, the newest ReportRunsPerGroup
    // The rates of the newest ReportRunsPerGroup quiet runs whose window kept its size, oldest
    // first: what the medians, the ranges and the comparisons are made of.
    std::deque<ReportRun> Quiet;
    long QuietRuns = 0;
    // The highest total of the runs whose window kept its size, the first to reach it.
    std::optional<ReportRun> Best;
    std::deque<TotalPoint> Totals;  // oldest first, the newest ReportTotalsPerGroup
};

// Collects the groups of one record from its runs given one at a time in the record's order.
class ReportCollector {
public:
    void Add(long number, const RunRecord& record);
    // In the order in which their first run came.
    const std::vector<ReportGroup>& Groups() const { return groups_; }
    long Runs() const { return runs_; }
    long RunsLeftOut() const { return left_out_; }  // runs of the settings past ReportGroups

private:
    std::vector<ReportGroup> groups_;
    std::map<std::tuple<std::int32_t, std::int32_t, std::string, std::string>, std::size_t> index_;
    long runs_ = 0;
    long left_out_ = 0;
};

// One record as the page shows it: where it came from, and its runs.
struct ReportRecord {
    std::string Path;
    long DamagedLines = 0;
    ReportCollector Runs;
};

// What the page says about itself.
struct ReportSource {
    std::string MadeAt;  // the local time the page was made
    // The program's names of its tests, test 1's first; a test past them is titled by its number.
    std::vector<std::string> TestNames;
};

// The whole page, given to write a part at a time (a setting each), so that the page is never
// held whole.
void ReportPage(const std::vector<ReportRecord>& records, const ReportSource& source,
                const std::function<void(std::string_view part)>& write);
std::string ReportPage(const std::vector<ReportRecord>& records, const ReportSource& source);

// The page's file: report.html in the record's folder ($XDG_STATE_HOME/mirdova, else
// ~/.local/state/mirdova); none when no home folder is known.
std::optional<std::string> ReportFilePath();

// --report: reads the records at record_paths (the user's own when none is given; a missing own
// record gives a page that says so, a missing named one is an error), writes the page to
// page_path (the default's folders are made when missing) and prints the path written on out.
// Damaged lines are skipped with a warning on err. The charts title the tests by test_names. The
// exit status: 0, or 1 when a record cannot be read or the page cannot be written (a "mirdova:"
// line on err says why).
int WriteReport(const std::vector<std::string>& record_paths,
                const std::optional<std::string>& page_path,
                const std::vector<std::string>& test_names, std::ostream& out, std::ostream& err);
