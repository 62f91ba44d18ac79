// The report page: per screen size, mode and kernel set, each record's runs (their median rate,
// their range and each run), each record against the first, the totals over time and the runs'
// machines and conditions, in inline SVG.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "report/html_report.hpp"
#include "report/report_charts.hpp"
#include "stats/record_tables.hpp"
#include "stats/run_groups.hpp"

namespace report_parts {

// Values are formatted with printf's "%.*f" into a 64-byte buffer. For example, Number(3.14159, 1)
// gives "3.1", and the default 0 decimals gives "3".
std::string Number(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A time longer than ten characters whose eleventh character is 'T' is split there: the first ten
// characters, then between, then the rest after the 'T'. Each half is escaped, but between is not,
// so "<br>" stays markup.
std::string TimeText(const std::string& time, const char* between) {
    if (time.size() > 10 && time[10] == 'T')
        return HtmlText(time.substr(0, 10)) + between + HtmlText(time.substr(11));
    return HtmlText(time);
}

std::string RunName(const ReportRun& run) {
    return "run #" + std::to_string(run.Number) + " of " + TimeText(run.Record.Time);
}

// The letter is 'A' plus the index modulo 26, so an index of 26 gives "A" again.
std::string RecordLetter(std::size_t index) {
    return std::string(1, static_cast<char>('A' + index % 26));
}

}  // namespace report_parts

namespace {

using namespace report_parts;

// The styles are inline because the page's Content-Security-Policy allows inline styles and
// nothing else. On narrow screens the runs table turns each row into a block. In print, each
// setting's section starts a new page.
constexpr const char* Style = R"(
:root{color-scheme:light}
*{box-sizing:border-box;print-color-adjust:exact;-webkit-print-color-adjust:exact}
body{margin:0;font-family:system-ui,-apple-system,"Segoe UI",Roboto,"Noto Sans","Liberation Sans",Arial,sans-serif;color:#111827;background:#fff;line-height:1.4}
main{max-width:1200px;margin:0 auto;padding:24px 32px}
h1{font-size:26px;margin:0 0 4px}
h2{font-size:21px;margin:28px 0 4px;padding-top:14px;border-top:2px solid #d1d5db}
h3{font-size:15px;margin:16px 0 4px;color:#374151}
p{margin:4px 0}
.sub{color:#4b5563;font-size:14px}
svg{display:block;width:100%;max-width:760px;height:auto}
svg text{font-family:inherit;fill:#111827}
.badge{display:inline-block;padding:0 6px;border-radius:4px;font-size:12px;font-weight:600;color:#fff;background:#6b7280;white-space:nowrap}
.busy{background:#dc2626}.quiet{background:#15803d}.resized{background:#7c3aed}.newest{background:#2563eb}.best{background:#b45309}
.legend{font-size:13px;color:#374151}.legend span{margin-right:18px;white-space:nowrap}
.swatch{display:inline-block;width:14px;height:10px;margin-right:5px;vertical-align:baseline}
table{border-collapse:collapse;width:100%;font-size:13px;table-layout:fixed;margin-top:4px}
th,td{border-bottom:1px solid #e5e7eb;padding:4px 6px;text-align:left;vertical-align:top;overflow-wrap:anywhere}
th{background:#f3f4f6}
td.n,th.n{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}
td .badge{font-size:11px;padding:0 4px}
tr.busyrow td{background:#fef2f2}
small{color:#4b5563}
code{font-size:13px;overflow-wrap:anywhere}
.scroll{overflow-x:auto}
@media (max-width:600px){main{padding:12px}h1{font-size:22px}h2{font-size:18px}
table.runs,table.runs tbody,table.runs tr,table.runs td{display:block;width:auto!important}
table.runs thead{display:none}table.runs tr{border-bottom:2px solid #d1d5db;padding:4px 0}
table.runs td{border:none;padding:2px 4px}table.runs col{width:auto!important}}
@page{size:A4;margin:12mm}
@media print{main{max-width:none;padding:0}body{font-size:11px}table{font-size:10px}
section{break-before:page}section:first-of-type{break-before:auto}
.chart{break-inside:avoid}tr{break-inside:avoid}thead{display:table-header-group}}
)";

// Each badge starts with a space so that it can follow text directly.
std::string Badges(const RunRecord& record) {
    std::string badges;
    if (record.Busy()) badges += " <span class=\"badge busy\">busy</span>";
    if (record.Resized) badges += " <span class=\"badge resized\">resized</span>";
    return badges;
}

// An absent or empty text adds nothing. Otherwise the label goes in raw, so it may hold markup,
// and the text goes in escaped, followed by a line break.
std::string Optional(const char* label, const std::optional<std::string>& text) {
    return text && !text->empty() ? std::string(label) + HtmlText(*text) + "<br>" : "";
}

// The verdict becomes a CSS class only when it is busy, quiet or unknown, so other verdict text
// never lands in the class attribute. An empty verdict shows as "?". The CPU shares are fractions,
// so 0.25 reads "25 %". The resized badge is added even when no conditions were recorded.
std::string Conditions(const RunRecord& record) {
    std::string cell;
    if (!record.Conditions) {
        cell = "<small>not recorded</small>";
    } else {
        const RunConditions& conditions = *record.Conditions;
        const bool known = conditions.Verdict == "busy" || conditions.Verdict == "quiet" ||
                           conditions.Verdict == "unknown";
        cell = "<span class=\"badge" + (known ? " " + conditions.Verdict : std::string()) + "\">" +
               HtmlText(conditions.Verdict.empty() ? "?" : conditions.Verdict) + "</span>";
        if (conditions.OwnCpu)
            cell += " <small>had " + Number(100 * *conditions.OwnCpu) + " % of a CPU</small>";
        if (conditions.OthersCpu)
            cell += " <small>others used " + Number(100 * *conditions.OthersCpu) +
                    " % of a CPU</small>";
        for (const std::string& cause : conditions.Causes) cell += "<br>" + HtmlText(cause);
        if (conditions.Governor)
            cell += "<br><small>governor</small> " + HtmlText(*conditions.Governor);
        if (conditions.OnBattery.value_or(false)) cell += "<br>on battery";
    }
    if (record.Resized) {
        cell += " <span class=\"badge resized\">resized</span> <small>from " +
                std::to_string(record.StartWidth) + " × " + std::to_string(record.StartHeight) +
                "</small>";
    }
    return cell;
}

std::string Machine(const RunRecord& record) {
    const MachineDescription machine = record.Machine.value_or(MachineDescription{});
    std::string cell = HtmlText(machine.Processor.value_or(record.Processor.value_or("?")));
    cell += "<br><small>";
    if (machine.Cores && machine.Threads) {
        cell += std::to_string(*machine.Cores) + " cores, " + std::to_string(*machine.Threads) +
                " threads";
    } else if (record.LogicalProcessors > 0) {
        cell += std::to_string(record.LogicalProcessors) + " CPUs";
    }
    if (machine.MemoryBytes)
        cell += ", " + Number(static_cast<double>(*machine.MemoryBytes) / (1 << 30), 1) + " GiB";
    cell += "</small><br>";
    if (machine.Virtualisation && *machine.Virtualisation != "none")
        cell += Optional("<small>virtual:</small> ", machine.Virtualisation);
    cell += Optional("", machine.Distribution);
    cell += Optional("<small>kernel</small> ", record.Kernel);
    return cell;
}

// The display text joins the video driver and the machine's display driver with a space. The
// self-test and version lines always appear, whether or not the optional fields before them do.
std::string Drawing(const RunRecord& record) {
    std::string cell = Optional("<small>kernels</small> ", record.DrawingKernels);
    cell += Optional("<small>clock</small> ", record.Clock);
    std::optional<std::string> display = record.VideoDriver;
    if (record.Machine && record.Machine->DisplayDriver)
        display = display.value_or("") + " " + *record.Machine->DisplayDriver;
    cell += Optional("<small>display</small> ", display);
    if (record.Machine && record.Machine->RefreshHz)
        cell += "<small>refresh</small> " + std::to_string(*record.Machine->RefreshHz) + " Hz<br>";
    cell += "<small>self-test</small> " + HtmlText(record.SelfTest) + "<br>";
    cell += "<small>version</small> " + HtmlText(record.Version);
    if (record.Revision) cell += " <small>(" + HtmlText(*record.Revision) + ")</small>";
    if (record.Series) cell += "<br><small>series</small> " + HtmlText(*record.Series);
    return cell;
}

// The six column widths add up to 100 % (8 + 13 + 11 + 27 + 23 + 18).
std::string RunsTable(const ReportGroup& group) {
    std::string html =
        "<table class=\"runs\"><colgroup><col style=\"width:8%\"><col style=\"width:13%\"><col "
        "style=\"width:11%\"><col style=\"width:27%\"><col style=\"width:23%\"><col "
        "style=\"width:18%\"></colgroup><thead><tr><th class=\"n\">#</th><th>time</th><th "
        "class=\"n\">total</th><th>conditions</th><th>machine</th><th>drawing</th></tr></thead>"
        "<tbody>";
    // Walking Newest in reverse lists the newest run first, which is why the first row gets the
    // newest badge. The best badge is matched by run number, so it shows only when the best run is
    // among the kept newest runs.
    for (auto run = group.Newest.rbegin(); run != group.Newest.rend(); ++run) {
        const RunRecord& record = run->Record;
        html += record.Busy() ? "<tr class=\"busyrow\">" : "<tr>";
        html += "<td class=\"n\">" + std::to_string(run->Number);
        if (run == group.Newest.rbegin()) html += "<br><span class=\"badge newest\">newest</span>";
        if (group.Best && group.Best->Number == run->Number)
            html += "<br><span class=\"badge best\">best</span>";
        html += "</td><td>" + TimeText(record.Time, "<br>") + "</td><td class=\"n\">" +
                std::to_string(record.Total) + "</td><td>" + Conditions(record) + "</td><td>" +
                Machine(record) + "</td><td>" + Drawing(record) + "</td></tr>";
    }
    return html + "</tbody></table>";
}

// The words go in unescaped; callers pass letters or fixed phrases.
std::string Swatch(const char* colour, const std::string& words) {
    return std::string("<span><i class=\"swatch\" style=\"background:") + colour + "\"></i>" +
           words + "</span>";
}

// The record's machine in one line, from its newest run at the setting.
std::string MachineLine(const RunRecord& record) {
    // Besides being the legend's line, this string is compared between records. Any difference in
    // processor, cores, memory, virtualisation, kernel, version or revision makes SettingSection
    // warn about different machines or builds.
    const MachineDescription machine = record.Machine.value_or(MachineDescription{});
    std::string line = HtmlText(machine.Processor.value_or(record.Processor.value_or("?")));
    if (machine.Cores && machine.Threads)
        line += ", " + std::to_string(*machine.Cores) + " cores, " +
                std::to_string(*machine.Threads) + " threads";
    if (machine.MemoryBytes)
        line += ", " + Number(static_cast<double>(*machine.MemoryBytes) / (1 << 30), 1) + " GiB";
    if (machine.Virtualisation && *machine.Virtualisation != "none")
        line += ", virtual: " + HtmlText(*machine.Virtualisation);
    if (record.Kernel) line += ", kernel " + HtmlText(*record.Kernel);
    line += ", mirdova " + HtmlText(record.Version);
    if (record.Revision) line += " (" + HtmlText(*record.Revision) + ")";
    return line;
}

// Each record against the first, test by test, over their quiet runs: the ratio, its interval
// and the word, as --compare decides them.
std::string ComparisonTable(const ReportGroup& first, const ReportGroup& other, std::size_t index,
                            std::size_t tests, const std::vector<std::string>& names) {
    // The confidence for each interval comes from ConfidenceOfEach given the number of tests, so
    // it depends on how many tests the table compares.
    const double confidence = ConfidenceOfEach(tests);
    const std::string letter = RecordLetter(index);
    std::string html =
        "<div class=\"scroll\"><table class=\"compare\"><thead><tr><th>test</th><th "
        "class=\"n\">" +
        letter + "/A</th><th class=\"n\">95 %</th><th>word</th></tr></thead><tbody>";
    // One note after the table covers every test that got no word, rather than a note on each row.
    bool too_few = false;
    for (std::size_t k = 0; k < tests; ++k) {
        // The first record's rates go first and the other record's second. An empty result leaves
        // the row's default cells, "no quiet runs".
        const auto ratio =
            CompareGroupRates(QuietRates(first, k), QuietRates(other, k), confidence);
        std::string cells = "<td class=\"n\">-</td><td class=\"n\">-</td><td>no quiet runs</td>";
        if (ratio) {
            const std::string word = RatioWord(*ratio);
            too_few = too_few || word.empty();
            cells = "<td class=\"n\">" + Number(ratio->Ratio, 3) + "</td><td class=\"n\">" +
                    (ratio->Low ? Number(*ratio->Low, 3) + " – " + Number(*ratio->High, 3) : "-") +
                    "</td><td>" + (word.empty() ? "no word" : word) + "</td>";
        }
        // Tests past the names are titled by number, the same way as in the charts.
        html += "<tr><td>" + std::to_string(k + 1) + " " +
                (k < names.size() ? HtmlText(names[k]) : "test " + std::to_string(k + 1)) +
                "</td>" + cells + "</tr>";
    }
    html += "</tbody></table></div>";
    if (too_few)
        html += "<p class=\"sub\">No word where a record has fewer than " +
                std::to_string(MinRunsForWord) +
                " quiet runs: make more with <code>mirdova --bench --repeat 5</code>.</p>";
    return html;
}

// One setting: the records that have runs there.
struct Setting {
    // The same four fields key the collector's groups, and here they key the match between
    // records.
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::string Mode;
    std::string Kernels;
    std::vector<const ReportGroup*> Groups;  // one per record, null where it has none
};

// The section runs in this order: heading, a line per record, the rates chart, the comparisons
// with A, the totals charts, then the runs tables. Letters and colours follow the record's index
// i, so a record keeps its letter in every section, even where it has no runs.
std::string SettingSection(const Setting& setting, const std::vector<ReportRecord>& records,
                           const std::vector<std::string>& names) {
    std::string html = "<section><h2>" + std::to_string(setting.Width) + " × " +
                       std::to_string(setting.Height) + " · " + HtmlText(setting.Mode) + " · " +
                       HtmlText(setting.Kernels) + "</h2>";
    // The chart gets an entry for every record, null groups included, so its rows line up with the
    // letters. The legend lists only records that have runs here.
    std::vector<ChartRecord> chart;
    std::string legend;
    for (std::size_t i = 0; i < setting.Groups.size(); ++i) {
        const ReportGroup* group = setting.Groups[i];
        chart.push_back({group, RecordColours[i]});
        html += "<p><span class=\"badge\" style=\"background:" + std::string(RecordColours[i]) +
                "\">" + RecordLetter(i) + "</span> ";
        if (!group) {
            html +=
                "<small>no run at this setting in " + HtmlText(records[i].Path) + "</small></p>";
            continue;
        }
        // This relies on every group holding at least one run in Newest.
        const ReportRun& newest = group->Newest.back();
        html += MachineLine(newest.Record) + "<br><small>" + std::to_string(group->Runs) +
                (group->Runs == 1 ? " run, " : " runs, ") + std::to_string(group->QuietRuns) +
                " quiet";
        // QuietRuns counts every quiet run, while Quiet keeps only the newest ReportRunsPerGroup.
        // With 70 quiet runs and 50 kept, the line adds "(the newest 50 charted)".
        if (group->QuietRuns > static_cast<long>(group->Quiet.size()))
            html += " (the newest " + std::to_string(group->Quiet.size()) + " charted)";
        html += "; newest " + RunName(newest) + ", total " + std::to_string(newest.Record.Total) +
                Badges(newest.Record);
        if (group->Best)
            html += "; best " + RunName(*group->Best) + ", total " +
                    std::to_string(group->Best->Record.Total);
        html += "</small></p>";
        legend += Swatch(RecordColours[i], RecordLetter(i));
    }
    html += "<div class=\"chart\"><h3>Rates, operations per second</h3><p class=\"legend\">" +
            legend +
            "<br>The bar is the median of a record's quiet runs, the whisker runs from its lowest "
            "run to its highest, and a tick marks each run: all of them are rates of whole "
            "runs.</p>" +
            RatesChart(chart, names) + "</div>";
    // Every record against the first, where both have runs here.
    std::size_t tests = 0;
    // The count of tests is made the same way as the rates chart's, so the comparison rows match
    // the chart's blocks.
    for (const ReportGroup* group : setting.Groups) {
        if (!group) continue;
        for (const ReportRun& run : group->Newest) tests = std::max(tests, run.Rates.size());
    }
    tests = std::min(tests, ReportTests);
    for (std::size_t i = 1; i < setting.Groups.size(); ++i) {
        // Each comparison is made against record A. If A has no run at this setting, the section
        // has no comparisons.
        if (!setting.Groups[0] || !setting.Groups[i]) continue;
        html += "<h3>" + RecordLetter(i) + " against A</h3>";
        if (MachineLine(setting.Groups[0]->Newest.back().Record) !=
            MachineLine(setting.Groups[i]->Newest.back().Record))
            html +=
                "<p class=\"sub\">Different machines or builds: every difference includes "
                "them.</p>";
        html += ComparisonTable(*setting.Groups[0], *setting.Groups[i], i, tests, names);
    }
    html += "<div class=\"chart\"><h3>Totals over time</h3><p class=\"legend\">" +
            Swatch(BusyColour, "busy or unknown") + Swatch(ResizedColour, "window resized") +
            Swatch(BestColour, "best (ringed)") + "</p>";
    for (std::size_t i = 0; i < setting.Groups.size(); ++i) {
        if (!setting.Groups[i]) continue;
        // The small letter headings appear only when the page has more than one record.
        if (setting.Groups.size() > 1) html += "<p><small>" + RecordLetter(i) + "</small></p>";
        html += TotalsChart(*setting.Groups[i], RecordColours[i]);
    }
    html += "</div><h3>Runs, newest first</h3>";
    for (std::size_t i = 0; i < setting.Groups.size(); ++i) {
        if (!setting.Groups[i]) continue;
        if (setting.Groups.size() > 1) html += "<p><small>" + RecordLetter(i) + "</small></p>";
        html += RunsTable(*setting.Groups[i]);
    }
    return html + "</section>";
}

}  // namespace

// The head, the summary and the list of records go out as one part, then each setting's section as
// its own part, then the closing tags. So write is called once per setting plus twice. The
// policy's default-src 'none' with inline styles only means the page loads nothing and runs no
// script.
void ReportPage(const std::vector<ReportRecord>& records, const ReportSource& source,
                const std::function<void(std::string_view part)>& write) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
        "'unsafe-inline'\"><meta name=\"viewport\" content=\"width=device-width\">"
        "<title>MIR-DOVA results</title><style>";
    html += Style;
    html += "</style></head><body><main><h1>MIR-DOVA results</h1>";
    long runs = 0;
    for (const ReportRecord& record : records) runs += record.Runs.Runs();
    html += "<p class=\"sub\">" + std::to_string(runs) + (runs == 1 ? " run" : " runs") + " from " +
            std::to_string(records.size()) + (records.size() == 1 ? " record" : " records") +
            "; page made " + HtmlText(source.MadeAt) +
            ". Only quiet runs are charted and compared: busy or unknown runs (the run or the "
            "machine was disturbed) and runs whose window changed its size are listed, not "
            "compared.</p><ul>";
    for (std::size_t i = 0; i < records.size(); ++i) {
        const ReportRecord& record = records[i];
        html += "<li><span class=\"badge\" style=\"background:" + std::string(RecordColours[i]) +
                "\">" + RecordLetter(i) + "</span> <code>" + HtmlText(record.Path) +
                "</code>: " + std::to_string(record.Runs.Runs()) +
                (record.Runs.Runs() == 1 ? " run" : " runs");
        if (record.DamagedLines > 0)
            html += ", " + std::to_string(record.DamagedLines) + " damaged line(s) skipped";
        if (record.Runs.RunsLeftOut() > 0)
            html += ", " + std::to_string(record.Runs.RunsLeftOut()) +
                    " run(s) at further settings left out (the page shows the first " +
                    std::to_string(ReportGroups) + ")";
        html += "</li>";
    }
    html += "</ul>";
    // The settings in the order in which the records first had them.
    std::vector<Setting> settings;
    // Settings appear in the order records first reach them: record A's groups in their order,
    // then any new ones from B, and so on. Each setting stores one pointer per record, indexed by
    // the record's position.
    for (std::size_t i = 0; i < records.size(); ++i) {
        for (const ReportGroup& group : records[i].Runs.Groups()) {
            auto found = std::find_if(settings.begin(), settings.end(), [&](const Setting& s) {
                return s.Width == group.Width && s.Height == group.Height && s.Mode == group.Mode &&
                       s.Kernels == group.Kernels;
            });
            if (found == settings.end()) {
                settings.push_back({group.Width, group.Height, group.Mode, group.Kernels,
                                    std::vector<const ReportGroup*>(records.size(), nullptr)});
                // The iterator is taken again after push_back because the push may reallocate the
                // vector.
                found = settings.end() - 1;
            }
            // The pointer refers into the record's collector, so the records must stay unchanged
            // until the page is written.
            found->Groups[i] = &group;
        }
    }
    // Records with no runs at all still get a page, with this sentence in place of sections.
    if (settings.empty()) html += "<p>No runs recorded yet.</p>";
    write(html);
    for (const Setting& setting : settings)
        write(SettingSection(setting, records, source.TestNames));
    write("</main></body></html>\n");
}

// The parts are appended in order, so this form holds the whole page in memory, unlike the
// callback form.
std::string ReportPage(const std::vector<ReportRecord>& records, const ReportSource& source) {
    std::string page;
    ReportPage(records, source, [&](std::string_view part) { page += part; });
    return page;
}
