// The report page: per screen size and mode, the rates of the newest run against the best and
// the earlier runs, the totals over time and the runs' machines and conditions, in inline SVG.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "record/html_report.hpp"
#include "record/record_tables.hpp"

namespace {

// The charts' colours; the legend and the style sheet name the same.
constexpr const char* NewestColour = "#2563eb";
constexpr const char* BestColour = "#f59e0b";
constexpr const char* EarlierColour = "#9ca3af";
constexpr const char* BusyColour = "#dc2626";
constexpr const char* ResizedColour = "#7c3aed";
constexpr const char* InkColour = "#111827";

// The rates chart, in the units of its viewBox: a row per test, its bars from TrackLeft.
constexpr int ChartWidth = 1000;
constexpr int TrackLeft = 210;
constexpr int TrackRight = 870;
constexpr int RateRowHeight = 54;
constexpr int RateChartTop = 28;
// The totals chart: its plotting area.
constexpr int TotalsHeight = 240;
constexpr int PlotLeft = 90;
constexpr int PlotRight = 975;
constexpr int PlotTop = 16;
constexpr int PlotBottom = 200;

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

std::string Number(double value, int decimals = 0) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string TestTitle(const std::vector<std::string>& names, std::size_t k) {
    return k < names.size() ? HtmlText(names[k]) : "test " + std::to_string(k + 1);
}

std::optional<double> RateOf(const ReportRun& run, std::size_t k) {
    const auto& rates = run.record.rates;
    if (k >= rates.size() || !rates[k] || !std::isfinite(*rates[k]) || *rates[k] < 0)
        return std::nullopt;
    return rates[k];
}

std::optional<Whisker> WhiskerOf(const ReportRun& run, std::size_t k) {
    return k < run.whiskers.size() ? run.whiskers[k] : std::nullopt;
}

// The run's time as people read it: its date and its time of day apart, with a space between
// them, or a line break in the table's narrow column.
std::string TimeText(const std::string& time, const char* between = " ") {
    if (time.size() > 10 && time[10] == 'T')
        return HtmlText(time.substr(0, 10)) + between + HtmlText(time.substr(11));
    return HtmlText(time);
}

std::string RunName(const ReportRun& run) {
    return "run #" + std::to_string(run.number) + " of " + TimeText(run.record.time);
}

std::string Badges(const RunRecord& record) {
    std::string badges;
    if (record.Busy()) badges += " <span class=\"badge busy\">busy</span>";
    if (record.resized) badges += " <span class=\"badge resized\">resized</span>";
    return badges;
}

// A bar from the track's start, and the whisker over it when there is one.
void Bar(std::string& svg, double rate, const std::optional<Whisker>& whisker, double scale,
         int top, int height, const char* colour, bool busy) {
    const auto x = [&](double value) {
        return TrackLeft + std::clamp(value / scale, 0.0, 1.0) * (TrackRight - TrackLeft);
    };
    svg += "<rect x=\"" + std::to_string(TrackLeft) + "\" y=\"" + std::to_string(top) +
           "\" width=\"" + Number(x(rate) - TrackLeft, 1) + "\" height=\"" +
           std::to_string(height) + "\" fill=\"" + colour + "\"";
    if (busy) svg += std::string(" stroke=\"") + BusyColour + "\" stroke-width=\"3\"";
    svg += "/>";
    if (!whisker) return;
    const std::string low = Number(x(whisker->low), 1);
    const std::string high = Number(x(whisker->high), 1);
    const int middle = top + height / 2;
    const int cap = height / 2 + 3;
    svg += "<path class=\"whisker\" d=\"M" + low + " " + std::to_string(middle) + "H" + high + "M" +
           low + " " + std::to_string(middle - cap) + "V" + std::to_string(middle + cap) + "M" +
           high + " " + std::to_string(middle - cap) + "V" + std::to_string(middle + cap) +
           "\" stroke=\"" + InkColour + "\" stroke-width=\"2\" fill=\"none\"/>";
}

// Each test's rate of the newest run (the wide bar), of the best run (the narrow bar) and of the
// earlier runs (ticks), each test on its own scale from 0.
std::string RatesChart(const ReportGroup& group, const std::vector<std::string>& names) {
    const ReportRun& newest = group.newest.back();
    std::size_t tests = 0;
    for (const ReportRun& run : group.newest) tests = std::max(tests, run.record.counts.size());
    tests = std::min(tests, ReportTests);
    const int height = RateChartTop + static_cast<int>(tests) * RateRowHeight + 8;
    std::string svg = "<svg class=\"rates\" viewBox=\"0 0 " + std::to_string(ChartWidth) + " " +
                      std::to_string(height) +
                      "\" role=\"img\" aria-label=\"Each test's rate, operations per second\">";
    svg += "<text x=\"" + std::to_string(TrackLeft) +
           "\" y=\"16\" font-size=\"13\">0</text><text x=\"" + std::to_string(TrackRight) +
           "\" y=\"16\" font-size=\"13\" text-anchor=\"end\">the test's highest rate</text>";
    for (std::size_t k = 0; k < tests; ++k) {
        const int top = RateChartTop + static_cast<int>(k) * RateRowHeight;
        double scale = 0;
        const auto widen = [&](const ReportRun& run) {
            scale = std::max(scale, RateOf(run, k).value_or(0));
            if (const auto whisker = WhiskerOf(run, k)) scale = std::max(scale, whisker->high);
        };
        for (const ReportRun& run : group.newest) widen(run);
        if (group.best) widen(*group.best);
        scale *= 1.04;
        svg += "<text x=\"0\" y=\"" + std::to_string(top + 22) + "\" font-size=\"15\">" +
               std::to_string(k + 1) + " " + TestTitle(names, k) + "</text>";
        svg += "<rect x=\"" + std::to_string(TrackLeft) + "\" y=\"" + std::to_string(top + 2) +
               "\" width=\"" + std::to_string(TrackRight - TrackLeft) + "\" height=\"" +
               std::to_string(RateRowHeight - 6) + "\" fill=\"#f3f4f6\"/>";
        if (scale <= 0) {
            svg += "<text x=\"" + std::to_string(TrackLeft + 8) + "\" y=\"" +
                   std::to_string(top + 30) + "\" font-size=\"13\">no rate recorded</text>";
            continue;
        }
        for (std::size_t i = 0; i + 1 < group.newest.size(); ++i) {
            const auto rate = RateOf(group.newest[i], k);
            if (!rate) continue;
            const double x = TrackLeft + *rate / scale * (TrackRight - TrackLeft);
            svg += "<line x1=\"" + Number(x, 1) + "\" x2=\"" + Number(x, 1) + "\" y1=\"" +
                   std::to_string(top + 4) + "\" y2=\"" + std::to_string(top + RateRowHeight - 6) +
                   "\" stroke=\"" + (group.newest[i].record.Busy() ? BusyColour : EarlierColour) +
                   "\" stroke-width=\"2\" opacity=\"0.8\"/>";
        }
        if (const auto rate = RateOf(newest, k))
            Bar(svg, *rate, WhiskerOf(newest, k), scale, top + 8, 20, NewestColour,
                newest.record.Busy());
        if (group.best) {
            if (const auto rate = RateOf(*group.best, k))
                Bar(svg, *rate, WhiskerOf(*group.best, k), scale, top + 33, 11, BestColour,
                    group.best->record.Busy());
        }
        svg += "<text x=\"" + std::to_string(TrackRight + 10) + "\" y=\"" +
               std::to_string(top + 23) + "\" font-size=\"15\" font-weight=\"600\">" +
               CompactRate(RateOf(newest, k)) + "/s</text>";
        if (group.best) {
            svg += "<text x=\"" + std::to_string(TrackRight + 10) + "\" y=\"" +
                   std::to_string(top + 43) + "\" font-size=\"12\">best " +
                   CompactRate(RateOf(*group.best, k)) + "/s</text>";
        }
    }
    return svg + "</svg>";
}

// The totals of the group's runs by their number in the record; busy runs red, runs whose window
// changed its size as purple squares, the newest and the best ringed.
std::string TotalsChart(const ReportGroup& group) {
    const auto& points = group.totals;
    const long first = points.front().number;
    const long last = points.back().number;
    std::int32_t highest = 1;
    for (const TotalPoint& point : points) highest = std::max(highest, point.total);
    const auto x = [&](long number) {
        if (last == first) return (PlotLeft + PlotRight) / 2.0;
        return PlotLeft + static_cast<double>(number - first) / static_cast<double>(last - first) *
                              (PlotRight - PlotLeft);
    };
    const auto y = [&](std::int32_t total) {
        return PlotBottom -
               std::max(0.0, static_cast<double>(total) / highest) * (PlotBottom - PlotTop);
    };
    std::string svg = "<svg class=\"totals\" viewBox=\"0 0 " + std::to_string(ChartWidth) + " " +
                      std::to_string(TotalsHeight) +
                      "\" role=\"img\" aria-label=\"The totals over time\">";
    for (const double share : {0.0, 0.5, 1.0}) {
        const double at = PlotBottom - share * (PlotBottom - PlotTop);
        svg += "<line x1=\"" + std::to_string(PlotLeft) + "\" x2=\"" + std::to_string(PlotRight) +
               "\" y1=\"" + Number(at, 1) + "\" y2=\"" + Number(at, 1) +
               "\" stroke=\"#e5e7eb\"/><text x=\"" + std::to_string(PlotLeft - 8) + "\" y=\"" +
               Number(at + 4, 1) + "\" font-size=\"13\" text-anchor=\"end\">" +
               Number(share * highest) + "</text>";
    }
    svg += "<text x=\"" + std::to_string(PlotLeft) + "\" y=\"" + std::to_string(PlotBottom + 22) +
           "\" font-size=\"13\">run #" + std::to_string(first) + "</text><text x=\"" +
           std::to_string(PlotRight) + "\" y=\"" + std::to_string(PlotBottom + 22) +
           "\" font-size=\"13\" text-anchor=\"end\">run #" + std::to_string(last) + "</text>";
    if (points.size() > 1) {
        svg += "<polyline fill=\"none\" stroke=\"" + std::string(EarlierColour) +
               "\" stroke-width=\"1.5\" points=\"";
        for (const TotalPoint& point : points)
            svg += Number(x(point.number), 1) + "," + Number(y(point.total), 1) + " ";
        svg += "\"/>";
    }
    for (const TotalPoint& point : points) {
        const std::string px = Number(x(point.number), 1);
        const std::string py = Number(y(point.total), 1);
        const std::string title = "<title>run #" + std::to_string(point.number) + ": " +
                                  std::to_string(point.total) + (point.busy ? ", busy" : "") +
                                  (point.resized ? ", resized" : "") + "</title>";
        if (point.resized) {
            svg += "<rect x=\"" + Number(x(point.number) - 4.5, 1) + "\" y=\"" +
                   Number(y(point.total) - 4.5, 1) + "\" width=\"9\" height=\"9\" fill=\"" +
                   ResizedColour + "\">" + title + "</rect>";
        } else {
            svg += "<circle cx=\"" + px + "\" cy=\"" + py + "\" r=\"" +
                   (point.busy ? "5\" fill=\"" + std::string(BusyColour)
                               : "3.5\" fill=\"" + std::string(NewestColour)) +
                   "\">" + title + "</circle>";
        }
    }
    const auto ring = [&](const ReportRun& run, const char* colour) {
        svg += "<circle cx=\"" + Number(x(run.number), 1) + "\" cy=\"" +
               Number(y(run.record.total), 1) + "\" r=\"9\" fill=\"none\" stroke=\"" + colour +
               "\" stroke-width=\"2.5\"/>";
    };
    if (group.best && group.best->number >= first) ring(*group.best, BestColour);
    ring(group.newest.back(), NewestColour);
    return svg + "</svg>";
}

std::string Optional(const char* label, const std::optional<std::string>& text) {
    return text && !text->empty() ? std::string(label) + HtmlText(*text) + "<br>" : "";
}

std::string Conditions(const RunRecord& record) {
    std::string cell;
    if (!record.conditions) {
        cell = "<small>not recorded</small>";
    } else {
        const RunConditions& conditions = *record.conditions;
        const bool known = conditions.verdict == "busy" || conditions.verdict == "quiet";
        cell = "<span class=\"badge" + (known ? " " + conditions.verdict : std::string()) + "\">" +
               HtmlText(conditions.verdict.empty() ? "?" : conditions.verdict) + "</span>";
        if (conditions.othersCpu)
            cell += " <small>others used " + Number(100 * *conditions.othersCpu) +
                    " % of a CPU</small>";
        for (const std::string& cause : conditions.causes) cell += "<br>" + HtmlText(cause);
        if (conditions.governor)
            cell += "<br><small>governor</small> " + HtmlText(*conditions.governor);
        if (conditions.onBattery.value_or(false)) cell += "<br>on battery";
    }
    if (record.resized) {
        cell += " <span class=\"badge resized\">resized</span> <small>from " +
                std::to_string(record.startWidth) + " × " + std::to_string(record.startHeight) +
                "</small>";
    }
    return cell;
}

std::string Machine(const RunRecord& record) {
    const MachineDescription machine = record.machine.value_or(MachineDescription{});
    std::string cell = HtmlText(machine.processor.value_or(record.processor.value_or("?")));
    cell += "<br><small>";
    if (machine.cores && machine.threads) {
        cell += std::to_string(*machine.cores) + " cores, " + std::to_string(*machine.threads) +
                " threads";
    } else if (record.logicalProcessors > 0) {
        cell += std::to_string(record.logicalProcessors) + " CPUs";
    }
    if (machine.memoryBytes)
        cell += ", " + Number(static_cast<double>(*machine.memoryBytes) / (1 << 30), 1) + " GiB";
    cell += "</small><br>";
    if (machine.virtualisation && *machine.virtualisation != "none")
        cell += Optional("<small>virtual:</small> ", machine.virtualisation);
    cell += Optional("", machine.distribution);
    cell += Optional("<small>kernel</small> ", record.kernel);
    return cell;
}

std::string Drawing(const RunRecord& record) {
    std::string cell = Optional("<small>kernels</small> ", record.drawingKernels);
    cell += Optional("<small>clock</small> ", record.clock);
    std::optional<std::string> display = record.videoDriver;
    if (record.machine && record.machine->displayDriver)
        display = display.value_or("") + " " + *record.machine->displayDriver;
    cell += Optional("<small>display</small> ", display);
    if (record.machine && record.machine->refreshHz)
        cell += "<small>refresh</small> " + std::to_string(*record.machine->refreshHz) + " Hz<br>";
    cell += "<small>self-test</small> " + HtmlText(record.selfTest) + "<br>";
    cell += "<small>version</small> " + HtmlText(record.version);
    return cell;
}

std::string RunsTable(const ReportGroup& group) {
    std::string html =
        "<table><colgroup><col style=\"width:8%\"><col style=\"width:13%\"><col "
        "style=\"width:11%\"><col style=\"width:27%\"><col style=\"width:23%\"><col "
        "style=\"width:18%\"></colgroup><thead><tr><th class=\"n\">#</th><th>time</th><th "
        "class=\"n\">total</th><th>conditions</th><th>machine</th><th>drawing</th></tr></thead>"
        "<tbody>";
    for (auto run = group.newest.rbegin(); run != group.newest.rend(); ++run) {
        const RunRecord& record = run->record;
        html += record.Busy() ? "<tr class=\"busyrow\">" : "<tr>";
        html += "<td class=\"n\">" + std::to_string(run->number);
        if (run == group.newest.rbegin()) html += "<br><span class=\"badge newest\">newest</span>";
        if (group.best && group.best->number == run->number)
            html += "<br><span class=\"badge best\">best</span>";
        html += "</td><td>" + TimeText(record.time, "<br>") + "</td><td class=\"n\">" +
                std::to_string(record.total) + "</td><td>" + Conditions(record) + "</td><td>" +
                Machine(record) + "</td><td>" + Drawing(record) + "</td></tr>";
    }
    return html + "</tbody></table>";
}

std::string Swatch(const char* colour, const char* words) {
    return std::string("<span><i class=\"swatch\" style=\"background:") + colour + "\"></i>" +
           words + "</span>";
}

std::string GroupSection(const ReportGroup& group, const std::vector<std::string>& names) {
    const ReportRun& newest = group.newest.back();
    std::string html = "<section><h2>" + std::to_string(group.width) + " × " +
                       std::to_string(group.height) + " · " + HtmlText(group.mode) + "</h2>";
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

void ReportPage(const ReportCollector& runs, const ReportSource& source,
                const std::function<void(std::string_view part)>& write) {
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
    if (source.damagedLines > 0) {
        html += "<p class=\"sub\">" + std::to_string(source.damagedLines) +
                " damaged line(s) of the record skipped.</p>";
    }
    if (runs.RunsLeftOut() > 0) {
        html += "<p class=\"sub\">" + std::to_string(runs.RunsLeftOut()) +
                " run(s) at further screen sizes or modes left out: the page shows the first " +
                std::to_string(ReportGroups) + ".</p>";
    }
    if (runs.Groups().empty()) html += "<p>No runs recorded yet.</p>";
    write(html);
    for (const ReportGroup& group : runs.Groups()) write(GroupSection(group, source.testNames));
    write("</main></body></html>\n");
}

std::string ReportPage(const ReportCollector& runs, const ReportSource& source) {
    std::string page;
    ReportPage(runs, source, [&](std::string_view part) { page += part; });
    return page;
}
