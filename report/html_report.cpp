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
    if (values.size() > size) values = std::vector<T>(values.begin(), values.begin() + size);
}

void Cut(std::optional<std::string>& text) {
    if (text) Cut(*text);
}

// The record as the page keeps it: no slices, the measured rates, every text cut, at most
// ReportCauses causes.
ReportRun Kept(long number, const RunRecord& record) {
    ReportRun run{number, {}, {}};
    for (std::size_t k = 0; k < record.counts.size() && k < ReportTests; ++k)
        run.rates.push_back(MeasuredRate(record, k));
    RunRecord& kept = run.record;
    kept = record;
    kept.slices = {};
    kept.sliceSeconds = {};
    Cut(kept.counts, ReportTests);
    Cut(kept.testSeconds, ReportTests);
    Cut(kept.rates, ReportTests);
    Cut(kept.spread, ReportTests);
    for (std::string* text : {&kept.time, &kept.version, &kept.mode, &kept.selfTest}) Cut(*text);
    for (auto* text : {&kept.videoDriver, &kept.processor, &kept.kernel, &kept.drawingKernels,
                       &kept.clock, &kept.revision, &kept.series})
        Cut(*text);
    if (kept.conditions) {
        RunConditions& conditions = *kept.conditions;
        Cut(conditions.verdict);
        Cut(conditions.governor);
        Cut(conditions.clockSource);
        Cut(conditions.kernelClockSource);
        Cut(conditions.causes, ReportCauses);
        for (std::string& cause : conditions.causes) Cut(cause);
    }
    if (kept.machine) {
        MachineDescription& machine = *kept.machine;
        for (auto* text : {&machine.processor, &machine.virtualisation, &machine.distribution,
                           &machine.displayDriver, &machine.compiler, &machine.buildType})
            Cut(*text);
    }
    return run;
}

}  // namespace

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
    ++runs_;
    std::string mode = record.mode;
    Cut(mode);
    std::string kernels = record.drawingKernels.value_or("-");
    Cut(kernels);
    const auto key = std::make_tuple(record.width, record.height, mode, kernels);
    auto found = index_.find(key);
    if (found == index_.end()) {
        if (groups_.size() >= ReportGroups) {
            ++left_out_;
            return;
        }
        found = index_.emplace(key, groups_.size()).first;
        ReportGroup group;
        group.width = record.width;
        group.height = record.height;
        group.mode = mode;
        group.kernels = kernels;
        groups_.push_back(std::move(group));
    }
    ReportGroup& group = groups_[found->second];
    ++group.runs;
    group.totals.push_back({number, record.total, !record.Quiet(), record.resized});
    if (group.totals.size() > ReportTotalsPerGroup) group.totals.pop_front();
    group.newest.push_back(Kept(number, record));
    if (group.newest.size() > ReportRunsPerGroup) group.newest.pop_front();
    if (record.Quiet() && !record.resized) {
        ++group.quietRuns;
        group.quiet.push_back(group.newest.back());
        if (group.quiet.size() > ReportRunsPerGroup) group.quiet.pop_front();
    }
    if (!record.resized && (!group.best || record.total > group.best->record.total))
        group.best = group.newest.back();
}

std::optional<std::string> ReportFilePath() {
    std::optional<std::string> path = RunsFilePath();
    if (path) path = path->substr(0, path->rfind('/') + 1) + "report.html";
    return path;
}

int WriteReport(const std::vector<std::string>& record_paths,
                const std::optional<std::string>& page_path,
                const std::vector<std::string>& test_names, std::ostream& out, std::ostream& err) {
    std::vector<std::string> paths = record_paths;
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
        record.path = paths[i];
        const std::string& shown_record = paths[i];
        const RecordFileReport read = ReadRecords(
            paths[i], [&](long, RunRecord& run) { record.runs.Add(record.runs.Runs() + 1, run); },
            [&](const std::string& warning) {
                PrintReport(err, "\"" + shown_record + "\" " + warning);
            });
        record.damagedLines = read.damaged;
        if (read.state == RecordFile::Unreadable || (read.state == RecordFile::Missing && named)) {
            PrintReport(err, "cannot read the record of runs \"" + shown_record + "\": " +
                                 (read.state == RecordFile::Missing ? "No such file or directory"
                                                                    : read.reason));
            return 1;
        }
    }

    const auto fail = [&](const std::string& reason) {
        PrintReport(err, "cannot write the report \"" + shown_page + "\": " + reason);
        return 1;
    };
    if (!page_path) {
        if (std::string reason = MakeFolders(page->substr(0, page->rfind('/'))); !reason.empty())
            return fail(reason);
    }
    // Opened non-blocking, so that a FIFO with no reader at the path cannot hold the program;
    // written blocking.
    const int fd = open(page->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return fail(std::strerror(errno));
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string failure;
    const auto write_part = [&](std::string_view part) {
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
    if (!failure.empty()) {
        close(fd);
        return fail(failure);
    }
    if (close(fd) != 0) return fail(std::strerror(errno));
    out << shown_page << "\n";
    return 0;
}
