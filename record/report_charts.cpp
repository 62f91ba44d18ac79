// The report page's charts, in inline SVG: the rates of a group's runs test by test, and their
// totals over time.
#include "record/report_charts.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>

#include "record/record_tables.hpp"

namespace report_parts {
namespace {

// The rates chart, in the units of its viewBox: a row per test, its bars from TrackLeft.
constexpr int ChartWidth = 1000;
// Bars run from 210 to 870, so a test's highest rate spans at most 660 units.
constexpr int TrackLeft = 210;
constexpr int TrackRight = 870;
// Each test takes a 54-unit row, the first starting 28 units down.
constexpr int RateRowHeight = 54;
constexpr int RateChartTop = 28;
// The totals chart: its plotting area.
constexpr int TotalsHeight = 240;
// The totals are plotted between these four edges; y grows downwards, so PlotBottom is a total of
// zero.
constexpr int PlotLeft = 90;
constexpr int PlotRight = 975;
constexpr int PlotTop = 16;
constexpr int PlotBottom = 200;

std::string TestTitle(const std::vector<std::string>& names, std::size_t k) {
    // A test beyond the given names is titled by its 1-based number.
    return k < names.size() ? HtmlText(names[k]) : "test " + std::to_string(k + 1);
}

std::optional<double> RateOf(const ReportRun& run, std::size_t k) {
    const auto& rates = run.record.rates;
    // A missing, infinite, NaN or negative rate counts as none, so it draws no bar or tick.
    if (k >= rates.size() || !rates[k] || !std::isfinite(*rates[k]) || *rates[k] < 0)
        return std::nullopt;
    return rates[k];
}

std::optional<Whisker> WhiskerOf(const ReportRun& run, std::size_t k) {
    // A run has a whisker for a test only when its list reaches that test.
    return k < run.whiskers.size() ? run.whiskers[k] : std::nullopt;
}

// A bar from the track's start, and the whisker over it when there is one.
void Bar(std::string& svg, double rate, const std::optional<Whisker>& whisker, double scale,
         int top, int height, const char* colour, bool busy) {
    // The value over the scale is clamped to 0..1, so neither a bar nor a whisker can leave the
    // track. With a scale of 1000, a rate of 500 maps to 210 + 0.5 × 660 = 540, and the bar is 330
    // wide.
    const auto x = [&](double value) {
        return TrackLeft + std::clamp(value / scale, 0.0, 1.0) * (TrackRight - TrackLeft);
    };
    svg += "<rect x=\"" + std::to_string(TrackLeft) + "\" y=\"" + std::to_string(top) +
           "\" width=\"" + Number(x(rate) - TrackLeft, 1) + "\" height=\"" +
           std::to_string(height) + "\" fill=\"" + colour + "\"";
    // A busy run's bar is outlined as well as filled.
    if (busy) svg += std::string(" stroke=\"") + BusyColour + "\" stroke-width=\"3\"";
    svg += "/>";
    if (!whisker) return;
    const std::string low = Number(x(whisker->low), 1);
    const std::string high = Number(x(whisker->high), 1);
    const int middle = top + height / 2;
    // The whisker is a line at the bar's middle from low to high, with end caps 3 units beyond the
    // bar's half height. For a 20-high bar at top t, the caps span t − 3 to t + 23.
    const int cap = height / 2 + 3;
    svg += "<path class=\"whisker\" d=\"M" + low + " " + std::to_string(middle) + "H" + high + "M" +
           low + " " + std::to_string(middle - cap) + "V" + std::to_string(middle + cap) + "M" +
           high + " " + std::to_string(middle - cap) + "V" + std::to_string(middle + cap) +
           "\" stroke=\"" + InkColour + "\" stroke-width=\"2\" fill=\"none\"/>";
}

}  // namespace

// Each test's rate of the newest run (the wide bar), of the best run (the narrow bar) and of the
// earlier runs (ticks), each test on its own scale from 0.
std::string RatesChart(const ReportGroup& group, const std::vector<std::string>& names) {
    // group.newest must not be empty; its last run is drawn as the newest.
    const ReportRun& newest = group.newest.back();
    std::size_t tests = 0;
    // The rows are the most tests any of the newest runs has, capped at ReportTests. A best run's
    // further tests are not drawn.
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
        // Each test has its own scale: the highest rate or whisker top among the newest runs and
        // the best. Growing it by 1.04 leaves the highest bar short of the track's end. A top rate
        // of 1000 gives a scale of 1040 and a bar ending at about 844.6.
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
        // A scale of zero means no run has a positive rate or whisker for the test, so the row
        // says so instead of drawing.
        if (scale <= 0) {
            svg += "<text x=\"" + std::to_string(TrackLeft + 8) + "\" y=\"" +
                   std::to_string(top + 30) + "\" font-size=\"13\">no rate recorded</text>";
            continue;
        }
        // Every newest run but the last becomes a tick. These ticks are not clamped like Bar, but
        // no rate exceeds the scale.
        for (std::size_t i = 0; i + 1 < group.newest.size(); ++i) {
            const auto rate = RateOf(group.newest[i], k);
            if (!rate) continue;
            const double x = TrackLeft + *rate / scale * (TrackRight - TrackLeft);
            svg += "<line x1=\"" + Number(x, 1) + "\" x2=\"" + Number(x, 1) + "\" y1=\"" +
                   std::to_string(top + 4) + "\" y2=\"" + std::to_string(top + RateRowHeight - 6) +
                   "\" stroke=\"" + (group.newest[i].record.Busy() ? BusyColour : EarlierColour) +
                   "\" stroke-width=\"2\" opacity=\"0.8\"/>";
        }
        // The newest run's wide bar sits at the row's top; the best run's narrow bar sits below
        // it.
        if (const auto rate = RateOf(newest, k))
            Bar(svg, *rate, WhiskerOf(newest, k), scale, top + 8, 20, NewestColour,
                newest.record.Busy());
        if (group.best) {
            if (const auto rate = RateOf(*group.best, k))
                Bar(svg, *rate, WhiskerOf(*group.best, k), scale, top + 33, 11, BestColour,
                    group.best->record.Busy());
        }
        // The labels right of the track show "-/s" for a missing rate, since CompactRate gives
        // "-".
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
    // group.totals must not be empty. Runs are placed by their number in the record, so gaps
    // between numbers show as gaps in x.
    const auto& points = group.totals;
    const long first = points.front().number;
    const long last = points.back().number;
    // The highest total starts at 1, so all-zero totals still divide by a non-zero number;
    // negative totals are drawn at the bottom.
    std::int32_t highest = 1;
    for (const TotalPoint& point : points) highest = std::max(highest, point.total);
    const auto x = [&](long number) {
        // When all points share one number, x is the plot's middle, since the spread would divide
        // by zero.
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
    // Gridlines at zero, half and the highest total, each labelled with its value.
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
    // The connecting line is only drawn with two or more points.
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
        // A resized run becomes a 9-unit square centred on its point whatever its busy state; busy
        // shows then only in its title. Other runs are circles, larger for busy ones.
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
    // A ring's height comes from the run's own record total, not from the point list.
    const auto ring = [&](const ReportRun& run, const char* colour) {
        svg += "<circle cx=\"" + Number(x(run.number), 1) + "\" cy=\"" +
               Number(y(run.record.total), 1) + "\" r=\"9\" fill=\"none\" stroke=\"" + colour +
               "\" stroke-width=\"2.5\"/>";
    };
    // The best run is ringed only when its number is not before the first point shown; the newest
    // is always ringed.
    if (group.best && group.best->number >= first) ring(*group.best, BestColour);
    ring(group.newest.back(), NewestColour);
    return svg + "</svg>";
}

}  // namespace report_parts
