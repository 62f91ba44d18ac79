// --report: each record read in one pass into what the page shows, and the page written.
#include "report/html_report.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "base/error.hpp"
#include "record/record_reader.hpp"
#include "stats/run_stats.hpp"
#include "system/safe_file.hpp"
#include "system/settings.hpp"

namespace {

// The text cut to ReportTextBytes at a character's start, with "…" after a cut, in a string of
// its own size (a string cut in place would keep the memory of the whole).
void Cut(std::string& text) {
    if (text.size() <= ReportTextBytes) return;
    std::size_t end = ReportTextBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text = text.substr(0, end) + "…";
}

template <typename T>
void Cut(std::vector<T>& values, std::size_t size) {
    // Copies the first size values into a new vector, for the same reason as the string cut.
    if (values.size() > size) values = std::vector<T>(values.begin(), values.begin() + size);
}

void Cut(std::optional<std::string>& text) {
    if (text) Cut(*text);
}

// The record as the page keeps it: no slices, the measured rates, every text cut, at most
// ReportCauses causes.
ReportRun Kept(long number, const RunRecord& record) {
    ReportRun run{number, {}, {}};
    // The rates come from the full record for at most ReportTests tests.
    for (std::size_t k = 0; k < record.Counts.size() && k < ReportTests; ++k)
        run.Rates.push_back(MeasuredRate(record, k));
    RunRecord& kept = run.Record;
    kept = record;
    // The slices are the bulk of a record, and the page keeps only the rates derived from them.
    kept.Slices = {};
    kept.SliceSeconds = {};
    Cut(kept.Counts, ReportTests);
    Cut(kept.TestSeconds, ReportTests);
    Cut(kept.Rates, ReportTests);
    Cut(kept.Spread, ReportTests);
    for (std::string* text : {&kept.Time, &kept.Version, &kept.Mode, &kept.SelfTest}) Cut(*text);
    for (auto* text : {&kept.VideoDriver, &kept.Processor, &kept.Kernel, &kept.DrawingKernels,
                       &kept.Clock, &kept.Revision, &kept.Series})
        Cut(*text);
    if (kept.Conditions) {
        RunConditions& conditions = *kept.Conditions;
        Cut(conditions.Verdict);
        Cut(conditions.Governor);
        Cut(conditions.ClockSource);
        Cut(conditions.KernelClockSource);
        Cut(conditions.Causes, ReportCauses);
        for (std::string& cause : conditions.Causes) Cut(cause);
    }
    if (kept.Machine) {
        MachineDescription& machine = *kept.Machine;
        for (auto* text : {&machine.Processor, &machine.Virtualisation, &machine.Distribution,
                           &machine.DisplayDriver, &machine.Compiler, &machine.BuildType})
            Cut(*text);
    }
    return run;
}

}  // namespace

// Control characters are escaped first, and then the five HTML special characters in what results.
// The text can then stand in element content and in quoted attribute values.
std::string HtmlText(std::string_view text) {
    const std::string shown = EscapeControls(text);
    std::string out;
    out.reserve(shown.size());
    for (const char c : shown) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void ReportCollector::Add(long number, const RunRecord& record) {
    // Counts every record given, including those left out of all groups.
    ++runs_;
    std::string mode = record.Mode;
    Cut(mode);
    std::string kernels = record.DrawingKernels.value_or("-");
    Cut(kernels);
    // Runs are grouped by screen size, mode and drawing kernels. Mode and kernels are cut first,
    // so two long texts that share their first ReportTextBytes bytes fall into one group. A
    // missing kernel set keys as "-".
    const auto key = std::make_tuple(record.Width, record.Height, mode, kernels);
    auto found = index_.find(key);
    if (found == index_.end()) {
        // Once ReportGroups groups exist, a record that needs a new group is only counted.
        // Existing groups keep taking records.
        if (groups_.size() >= ReportGroups) {
            ++left_out_;
            return;
        }
        // The index is taken before the push_back, so it is the new group's position in groups_.
        found = index_.emplace(key, groups_.size()).first;
        ReportGroup group;
        group.Width = record.Width;
        group.Height = record.Height;
        group.Mode = mode;
        group.Kernels = kernels;
        groups_.push_back(std::move(group));
    }
    ReportGroup& group = groups_[found->second];
    ++group.Runs;
    // Keeps the newest ReportTotalsPerGroup totals, each flagged when the run was not quiet.
    group.Totals.push_back({number, record.Total, !record.Quiet(), record.Resized});
    if (group.Totals.size() > ReportTotalsPerGroup) group.Totals.pop_front();
    // Old entries leave from the front, so the order of Add calls decides which runs survive.
    group.Newest.push_back(Kept(number, record));
    if (group.Newest.size() > ReportRunsPerGroup) group.Newest.pop_front();
    if (record.Quiet() && !record.Resized) {
        ++group.QuietRuns;
        group.Quiet.push_back(group.Newest.back());
        if (group.Quiet.size() > ReportRunsPerGroup) group.Quiet.pop_front();
    }
    // The highest total among unresized runs wins. A tie keeps the earlier run. Best holds its own
    // copy, so it outlives the pop_front calls.
    if (!record.Resized && (!group.Best || record.Total > group.Best->Record.Total))
        group.Best = group.Newest.back();
}

std::optional<std::string> ReportFilePath() {
    std::optional<std::string> path = RunsFilePath();
    // Replaces everything after the last '/': …/mirdova/runs.jsonl becomes …/mirdova/report.html.
    if (path) path = path->substr(0, path->rfind('/') + 1) + "report.html";
    return path;
}

int WriteReport(const std::vector<std::string>& record_paths,
                const std::optional<std::string>& page_path,
                const std::vector<std::string>& test_names, std::ostream& out, std::ostream& err) {
    std::vector<std::string> paths = record_paths;
    // A record file the caller names must exist. The default file may be missing, and then it
    // reads as no runs.
    const bool named = !paths.empty();
    if (!named) {
        if (const std::optional<std::string> own = RunsFilePath()) paths.push_back(*own);
    }
    const std::optional<std::string> page = page_path ? page_path : ReportFilePath();
    if (paths.empty() || !page) {
        PrintReport(err,
                    "no record of runs: no home folder is known (HOME and XDG_STATE_HOME hold "
                    "no absolute path)");
        return 1;
    }
    if (paths.size() > ReportSources) {
        PrintReport(err, "--report shows at most " + std::to_string(ReportSources) +
                             " records side by side, not " + std::to_string(paths.size()));
        return 1;
    }
    const std::string& shown_page = *page;

    std::vector<ReportRecord> records(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        ReportRecord& record = records[i];
        record.Path = paths[i];
        const std::string& shown_record = paths[i];
        const RecordFileReport read = ReadRecords(
            paths[i], [&](long, RunRecord& run) { record.Runs.Add(record.Runs.Runs() + 1, run); },
            [&](const std::string& warning) {
                PrintReport(err, "\"" + shown_record + "\" " + warning);
            });
        record.DamagedLines = read.Damaged;
        if (read.State == RecordFile::Unreadable || (read.State == RecordFile::Missing && named)) {
            PrintReport(err, "cannot read the record of runs \"" + shown_record + "\": " +
                                 (read.State == RecordFile::Missing ? "No such file or directory"
                                                                    : read.Reason));
            return 1;
        }
    }

    const auto fail = [&](const std::string& reason) {
        PrintReport(err, "cannot write the report \"" + shown_page + "\": " + reason);
        return 1;
    };
    if (!page_path) {
        // Folders are made only for the default page. A page path that was given must already have
        // its folder.
        if (std::string reason = MakeFolders(page->substr(0, page->rfind('/'))); !reason.empty())
            return fail(reason);
    }
    // Opened non-blocking, so that a FIFO with no reader at the path cannot hold the program;
    // written blocking.
    const int fd = open(page->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return fail(std::strerror(errno));
    // Blocking from here on, so the write loop does not meet EAGAIN.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string failure;
    const auto write_part = [&](std::string_view part) {
        // EINTR is retried, and a short write continues with the rest. The first failure is
        // stored, and every later part is then skipped.
        while (failure.empty() && !part.empty()) {
            const ssize_t n = write(fd, part.data(), part.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                failure = n < 0 ? std::strerror(errno) : "nothing written";
                break;
            }
            part.remove_prefix(static_cast<std::size_t>(n));
        }
    };
    ReportPage(records, {LocalTimeText(std::time(nullptr)), test_names}, write_part);
    // On a failed write the file is closed, and the write's reason is reported rather than
    // close's.
    if (!failure.empty()) {
        close(fd);
        return fail(failure);
    }
    // A failing close counts as a failed write too.
    if (close(fd) != 0) return fail(std::strerror(errno));
    // Only after the whole page is written is its path printed.
    out << shown_page << "\n";
    return 0;
}
