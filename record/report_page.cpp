// The report page: per screen size and mode, the rates of the newest run against the best and
// the earlier runs, the totals over time and the runs' machines and conditions, in inline SVG.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "record/html_report.hpp"
#include "record/record_tables.hpp"
#include "record/report_charts.hpp"

namespace report_parts {

// Writes the value in fixed notation with exactly `decimals` digits after the point, rounded by
// printf. For example, Number(12.345, 1) gives "12.3" and Number(31.4) gives "31"; with the
// default of 0 decimals there is no point at all.
std::string Number(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Splits a time of the form YYYY-MM-DDThh:mm:ss at its 'T', which is dropped. The ten characters
// before it and everything after it are escaped separately and joined by `between`, which goes in
// unescaped so that a caller can pass markup such as "<br>". Any other text, including one of ten
// characters or fewer, is only escaped.
std::string TimeText(const std::string& time, const char* between) {
    if (time.size() > 10 && time[10] == 'T')
        return HtmlText(time.substr(0, 10)) + between + HtmlText(time.substr(11));
    return HtmlText(time);
}

// The result is built from TimeText, so it is already HTML and must not be escaped again.
std::string RunName(const ReportRun& run) {
    return "run #" + std::to_string(run.number) + " of " + TimeText(run.record.time);
}

}  // namespace report_parts

namespace {

using namespace report_parts;

// The page's one style sheet sits inline because the page's Content-Security-Policy admits only
// inline styles. Its badge classes busy, quiet, resized, newest and best are the ones Badges,
// Conditions and RunsTable add. In print, each section after the first starts a new page, charts
// and table rows are not split, and the table head repeats on every page.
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
svg{display:block;width:100%;height:auto}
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
@page{size:A4;margin:12mm}
@media print{main{max-width:none;padding:0}body{font-size:11px}table{font-size:10px}
section{break-before:page}section:first-of-type{break-before:auto}
.chart{break-inside:avoid}tr{break-inside:avoid}thead{display:table-header-group}}
)";

// Each badge brings its own leading space, so it can follow a total directly. A run that is
// neither busy nor resized gets an empty string, and both badges can appear together.
std::string Badges(const RunRecord& record) {
    std::string badges;
    if (record.Busy()) badges += " <span class=\"badge busy\">busy</span>";
    if (record.resized) badges += " <span class=\"badge resized\">resized</span>";
    return badges;
}

// An absent or empty text gives nothing, so a cell never shows a bare label. Otherwise the result
// is the label (which may hold markup and is not escaped), then the escaped text, then a line
// break.
std::string Optional(const char* label, const std::optional<std::string>& text) {
    return text && !text->empty() ? std::string(label) + HtmlText(*text) + "<br>" : "";
}

// Builds the table's conditions cell: a verdict badge, the share of a CPU others used, the causes,
// the governor and the battery. The resized note is added even when no conditions were recorded.
std::string Conditions(const RunRecord& record) {
    std::string cell;
    if (!record.conditions) {
        cell = "<small>not recorded</small>";
    } else {
        const RunConditions& conditions = *record.conditions;
        // Only the two verdicts the style sheet knows become a class name. Any other verdict text
        // stays out of the attribute and shows on the plain grey badge, and an empty verdict shows
        // as "?".
        const bool known = conditions.verdict == "busy" || conditions.verdict == "quiet";
        cell = "<span class=\"badge" + (known ? " " + conditions.verdict : std::string()) + "\">" +
               HtmlText(conditions.verdict.empty() ? "?" : conditions.verdict) + "</span>";
        // othersCpu is a share of one processor, so 0.314 becomes "31 % of a CPU".
        if (conditions.othersCpu)
            cell += " <small>others used " + Number(100 * *conditions.othersCpu) +
                    " % of a CPU</small>";
        for (const std::string& cause : conditions.causes) cell += "<br>" + HtmlText(cause);
        if (conditions.governor)
            cell += "<br><small>governor</small> " + HtmlText(*conditions.governor);
        // An unknown battery state (nullopt) and a known mains supply both add nothing.
        if (conditions.onBattery.value_or(false)) cell += "<br>on battery";
    }
    if (record.resized) {
        cell += " <span class=\"badge resized\">resized</span> <small>from " +
                std::to_string(record.startWidth) + " × " + std::to_string(record.startHeight) +
                "</small>";
    }
    return cell;
}

// Builds the machine cell: the processor, then a small line of core, thread and memory counts,
// then virtualisation, distribution and kernel.
std::string Machine(const RunRecord& record) {
    // A run without a machine description reads as one whose fields are all empty, so each field
    // below can be tested on its own.
    const MachineDescription machine = record.machine.value_or(MachineDescription{});
    // The described processor wins over the run's own processor field; with neither, the cell
    // shows "?".
    std::string cell = HtmlText(machine.processor.value_or(record.processor.value_or("?")));
    cell += "<br><small>";
    // Cores and threads are shown only as a pair. Otherwise a positive count of logical processors
    // stands in, and with neither the small line carries only the memory.
    if (machine.cores && machine.threads) {
        cell += std::to_string(*machine.cores) + " cores, " + std::to_string(*machine.threads) +
                " threads";
    } else if (record.logicalProcessors > 0) {
        cell += std::to_string(record.logicalProcessors) + " CPUs";
    }
    if (machine.memoryBytes)
        cell += ", " + Number(static_cast<double>(*machine.memoryBytes) / (1 << 30), 1) + " GiB";
    cell += "</small><br>";
    // A virtualisation of "none" is left out.
    if (machine.virtualisation && *machine.virtualisation != "none")
        cell += Optional("<small>virtual:</small> ", machine.virtualisation);
    cell += Optional("", machine.distribution);
    cell += Optional("<small>kernel</small> ", record.kernel);
    return cell;
}

// Builds the drawing cell. The self-test and version lines always appear; the others appear only
// when their value is present.
std::string Drawing(const RunRecord& record) {
    std::string cell = Optional("<small>kernels</small> ", record.drawingKernels);
    cell += Optional("<small>clock</small> ", record.clock);
    std::optional<std::string> display = record.videoDriver;
    // The run's video driver and the described display driver are shown together, joined by a
    // space.
    if (record.machine && record.machine->displayDriver)
        display = display.value_or("") + " " + *record.machine->displayDriver;
    cell += Optional("<small>display</small> ", display);
    if (record.machine && record.machine->refreshHz)
        cell += "<small>refresh</small> " + std::to_string(*record.machine->refreshHz) + " Hz<br>";
    cell += "<small>self-test</small> " + HtmlText(record.selfTest) + "<br>";
    cell += "<small>version</small> " + HtmlText(record.version);
    return cell;
}

// The six column widths add up to 100 %. With the fixed table layout from the style sheet, they
// hold regardless of what the cells contain.
std::string RunsTable(const ReportGroup& group) {
    std::string html =
        "<table><colgroup><col style=\"width:8%\"><col style=\"width:13%\"><col "
        "style=\"width:11%\"><col style=\"width:27%\"><col style=\"width:23%\"><col "
        "style=\"width:18%\"></colgroup><thead><tr><th class=\"n\">#</th><th>time</th><th "
        "class=\"n\">total</th><th>conditions</th><th>machine</th><th>drawing</th></tr></thead>"
        "<tbody>";
    // group.newest keeps the newest run last, as GroupSection reads it with back(). Walking it
    // backwards therefore lists the newest first, and the first row is the one that gets the
    // newest badge.
    for (auto run = group.newest.rbegin(); run != group.newest.rend(); ++run) {
        const RunRecord& record = run->record;
        // Busy rows get a tinted background from the busyrow class.
        html += record.Busy() ? "<tr class=\"busyrow\">" : "<tr>";
        html += "<td class=\"n\">" + std::to_string(run->number);
        if (run == group.newest.rbegin()) html += "<br><span class=\"badge newest\">newest</span>";
        // The best run is matched by its number, so it is marked only when it is one of the runs
        // in group.newest.
        if (group.best && group.best->number == run->number)
            html += "<br><span class=\"badge best\">best</span>";
        html += "</td><td>" + TimeText(record.time, "<br>") + "</td><td class=\"n\">" +
                std::to_string(record.total) + "</td><td>" + Conditions(record) + "</td><td>" +
                Machine(record) + "</td><td>" + Drawing(record) + "</td></tr>";
    }
    return html + "</tbody></table>";
}

// Neither the colour nor the words are escaped; the callers here pass only fixed texts.
std::string Swatch(const char* colour, const char* words) {
    return std::string("<span><i class=\"swatch\" style=\"background:") + colour + "\"></i>" +
           words + "</span>";
}

// Lays out one screen size and mode: heading, run counts, the newest and best runs, both charts
// with their legends, and the runs table. group.newest must hold at least one run, since back() is
// read without a check.
std::string GroupSection(const ReportGroup& group, const std::vector<std::string>& names) {
    const ReportRun& newest = group.newest.back();
    std::string html = "<section><h2>" + std::to_string(group.width) + " × " +
                       std::to_string(group.height) + " · " + HtmlText(group.mode) + "</h2>";
    // When fewer runs are shown than recorded, the line says so. For example, 40 runs with 10 in
    // newest and 30 in totals read "40 runs; the rates and the table show the newest 10, the
    // totals the newest 30.".
    html += "<p class=\"sub\">" + std::to_string(group.runs) + (group.runs == 1 ? " run" : " runs");
    if (group.runs > static_cast<long>(group.newest.size()))
        html += "; the rates and the table show the newest " + std::to_string(group.newest.size());
    if (group.runs > static_cast<long>(group.totals.size()))
        html += ", the totals the newest " + std::to_string(group.totals.size());
    html += ".</p><p>Newest: " + RunName(newest) + ", total " +
            std::to_string(newest.record.total) + Badges(newest.record) + "</p>";
    if (group.best) {
        html += "<p>Best: " + RunName(*group.best) + ", total " +
                std::to_string(group.best->record.total) + Badges(group.best->record) + "</p>";
    }
    html += "<div class=\"chart\"><h3>Rates, operations per second</h3><p class=\"legend\">" +
            Swatch(NewestColour, "newest run") + Swatch(BestColour, "best run") +
            Swatch(EarlierColour, "earlier runs") + Swatch(BusyColour, "busy") +
            Swatch(InkColour, "slices' interquartile range") + "</p>" + RatesChart(group, names) +
            "</div>";
    html += "<div class=\"chart\"><h3>Totals over time</h3><p class=\"legend\">" +
            Swatch(NewestColour, "quiet run") + Swatch(BusyColour, "busy run") +
            Swatch(ResizedColour, "window resized") + Swatch(BestColour, "best (ringed)") + "</p>" +
            TotalsChart(group) + "</div>";
    html += "<h3>Runs, newest first</h3>" + RunsTable(group) + "</section>";
    return html;
}

}  // namespace

// Writes the page in parts through `write`: the head and introduction, then one section per group,
// then the closing tags. A caller can therefore stream the page instead of holding it whole.
void ReportPage(const ReportCollector& runs, const ReportSource& source,
                const std::function<void(std::string_view part)>& write) {
    // The Content-Security-Policy allows nothing but inline styles, so the page loads no other
    // resource and runs no script.
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
        "'unsafe-inline'\"><meta name=\"viewport\" content=\"width=device-width\">"
        "<title>MIR-DOVA results</title><style>";
    html += Style;
    html += "</style></head><body><main><h1>MIR-DOVA results</h1><p class=\"sub\">" +
            std::to_string(runs.Runs()) + (runs.Runs() == 1 ? " run" : " runs") + " from <code>" +
            HtmlText(source.recordPath) + "</code>; page made " + HtmlText(source.madeAt) +
            ". Busy runs (other programs used the machine) and runs whose window changed its "
            "size compare with no other run.</p>";
    // source.damagedLines counts record lines that could not be read; the page only reports the
    // number.
    if (source.damagedLines > 0) {
        html += "<p class=\"sub\">" + std::to_string(source.damagedLines) +
                " damaged line(s) of the record skipped.</p>";
    }
    // Runs of screen sizes or modes beyond the first ReportGroups groups are not drawn; only their
    // count is given here.
    if (runs.RunsLeftOut() > 0) {
        html += "<p class=\"sub\">" + std::to_string(runs.RunsLeftOut()) +
                " run(s) at further screen sizes or modes left out: the page shows the first " +
                std::to_string(ReportGroups) + ".</p>";
    }
    // With no groups, the page is still a complete document, carrying only this note.
    if (runs.Groups().empty()) html += "<p>No runs recorded yet.</p>";
    write(html);
    for (const ReportGroup& group : runs.Groups()) write(GroupSection(group, source.testNames));
    write("</main></body></html>\n");
}

// Collects every part into one string, for callers that want the page whole.
std::string ReportPage(const ReportCollector& runs, const ReportSource& source) {
    std::string page;
    ReportPage(runs, source, [&](std::string_view part) { page += part; });
    return page;
}
