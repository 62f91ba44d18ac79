// The report page's charts, in inline SVG: the rates of each record's runs test by test, and the
// totals over time. The charts are narrow (480 units) so that their texts read on a phone.
#include "report/report_charts.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "stats/record_tables.hpp"
#include "stats/run_stats.hpp"

namespace report_parts {
namespace {

constexpr int ChartWidth = 480;
// The rates chart: per test a title, a row per record and an axis; the bars from TrackLeft to
// TrackRight, their numbers beyond.
constexpr int TrackLeft = 8;
constexpr int TrackRight = 372;
// Each test's block is TitleHeight + one RowHeight per record + AxisHeight tall. With two records
// that is 24 + 48 + 30 = 102 units, and the blocks are stacked one under another.
constexpr int TitleHeight = 24;
constexpr int RowHeight = 24;
// The bar is 16 of the row's 24 units, which leaves 8 units between the bars of neighbouring
// records.
constexpr int BarHeight = 16;
constexpr int AxisHeight = 30;
// The totals chart: its plotting area.
constexpr int TotalsHeight = 200;
// The plot area leaves 56 units on the left for the end-anchored axis numbers at PlotLeft - 6.
// Below PlotBottom (164) there is room for the run labels at 184, inside TotalsHeight of 200.
constexpr int PlotLeft = 56;
constexpr int PlotRight = 466;
constexpr int PlotTop = 12;
constexpr int PlotBottom = 164;

// A test past the given names falls back to its 1-based number. With two names, k = 3 gives "test
// 4". Only the names go through HtmlText; the fallback is made here.
std::string TestTitle(const std::vector<std::string>& names, std::size_t k) {
    return k < names.size() ? HtmlText(names[k]) : "test " + std::to_string(k + 1);
}

// The text goes in unescaped, so callers pass either escaped text or text they built themselves.
// Coordinates are written with one decimal.
std::string Text(double x, double y, int size, const std::string& text,
                 const char* anchor = "start") {
    return "<text x=\"" + Number(x, 1) + "\" y=\"" + Number(y, 1) + "\" font-size=\"" +
           std::to_string(size) + "\" text-anchor=\"" + anchor + "\">" + text + "</text>";
}

// The count is the longest Rates vector among all records' newest runs, busy ones included, capped
// at ReportTests. So a test that only busy runs measured still gets a block, which then says "no
// quiet run".
std::size_t TestsOf(const std::vector<ChartRecord>& records) {
    std::size_t tests = 0;
    for (const ChartRecord& record : records) {
        if (!record.Group) continue;
        for (const ReportRun& run : record.Group->Newest) tests = std::max(tests, run.Rates.size());
    }
    return std::min(tests, ReportTests);
}

}  // namespace

// A run is skipped when it lacks the test, or when its rate is missing, infinite, NaN, zero or
// negative. The result keeps the oldest-first order of Quiet and may be empty.
std::vector<double> QuietRates(const ReportGroup& group, std::size_t test) {
    std::vector<double> rates;
    for (const ReportRun& run : group.Quiet) {
        if (test < run.Rates.size() && run.Rates[test] && std::isfinite(*run.Rates[test]) &&
            *run.Rates[test] > 0)
            rates.push_back(*run.Rates[test]);
    }
    return rates;
}

std::string RatesChart(const std::vector<ChartRecord>& records,
                       const std::vector<std::string>& names) {
    const std::size_t tests = TestsOf(records);
    const int block = TitleHeight + static_cast<int>(records.size()) * RowHeight + AxisHeight;
    // The last 4 units are a margin below the last axis. With 3 tests and two records the height
    // is 3 × 102 + 4 = 310.
    const int height = static_cast<int>(tests) * block + 4;
    std::string svg = "<svg class=\"rates\" viewBox=\"0 0 " + std::to_string(ChartWidth) + " " +
                      std::to_string(height) +
                      "\" role=\"img\" aria-label=\"Each test's rate, operations per second\">";
    for (std::size_t k = 0; k < tests; ++k) {
        const int top = static_cast<int>(k) * block;
        svg += Text(0, top + 17, 15, std::to_string(k + 1) + " " + TestTitle(names, k));
        // Every record at this test shares one scale: the largest quiet rate among them, plus 5 %.
        // If the largest is 200, the scale is 210, so the longest bar ends at 8 + 200/210 × 364 ≈
        // 354.7 rather than at the track's end.
        double scale = 0;
        for (const ChartRecord& record : records) {
            if (!record.Group) continue;
            for (const double rate : QuietRates(*record.Group, k)) scale = std::max(scale, rate);
        }
        scale *= 1.05;
        // The clamp keeps any rate inside the track. The rows skip drawing when scale is 0, so x
        // is only called with a positive scale.
        const auto x = [&](double rate) {
            return TrackLeft + std::clamp(rate / scale, 0.0, 1.0) * (TrackRight - TrackLeft);
        };
        for (std::size_t i = 0; i < records.size(); ++i) {
            const int row = top + TitleHeight + static_cast<int>(i) * RowHeight;
            // The grey track is drawn for every row before anything else, so an empty row still
            // shows its lane behind its message.
            svg += "<rect x=\"" + std::to_string(TrackLeft) + "\" y=\"" + std::to_string(row) +
                   "\" width=\"" + std::to_string(TrackRight - TrackLeft) + "\" height=\"" +
                   std::to_string(BarHeight) + "\" fill=\"#f3f4f6\"/>";
            const std::vector<double> rates =
                records[i].Group ? QuietRates(*records[i].Group, k) : std::vector<double>{};
            // "no run" means the record has no group at this setting; "no quiet run" means it has
            // a group but no usable rate for this test.
            if (rates.empty() || scale <= 0) {
                svg +=
                    Text(TrackLeft + 6, row + 12, 12, records[i].Group ? "no quiet run" : "no run");
                continue;
            }
            // The 0.5 quantile of the quiet rates is the median. The rates are non-empty at this
            // point.
            const double median = *Quantile(rates, 0.5);
            // The iterators to the lowest and highest rate feed both the tooltip and the whisker.
            const auto [low, high] = std::minmax_element(rates.begin(), rates.end());
            // The coloured bar runs from TrackLeft to the median's x. Its title element is the
            // hover text: the record's letter, the median, the number of runs and the range.
            svg += "<rect x=\"" + std::to_string(TrackLeft) + "\" y=\"" + std::to_string(row) +
                   "\" width=\"" + Number(x(median) - TrackLeft, 1) + "\" height=\"" +
                   std::to_string(BarHeight) + "\" fill=\"" + records[i].Colour + "\"><title>" +
                   RecordLetter(i) + ": median " + CompactRate(median) + "/s of " +
                   std::to_string(rates.size()) + (rates.size() == 1 ? " run" : " runs") +
                   ", from " + CompactRate(*low) + "/s to " + CompactRate(*high) +
                   "/s</title></rect>";
            // Each run's rate, then the range from the lowest to the highest.
            for (const double rate : rates) {
                const std::string at = Number(x(rate), 1);
                // Each run's tick is 10 units tall, from row + 3 to row + 13. At half opacity,
                // ticks at the same rate overlap into a darker mark.
                svg += "<path d=\"M" + at + " " + std::to_string(row + 3) + "V" +
                       std::to_string(row + BarHeight - 3) + "\" stroke=\"" + InkColour +
                       "\" stroke-width=\"1\" opacity=\"0.5\"/>";
            }
            // The whisker needs two or more runs: a line at the bar's middle from the lowest to
            // the highest, with 12-unit caps at both ends.
            if (rates.size() > 1) {
                const std::string from = Number(x(*low), 1), to = Number(x(*high), 1);
                const int middle = row + BarHeight / 2;
                svg += "<path class=\"whisker\" d=\"M" + from + " " + std::to_string(middle) + "H" +
                       to + "M" + from + " " + std::to_string(middle - 6) + "V" +
                       std::to_string(middle + 6) + "M" + to + " " + std::to_string(middle - 6) +
                       "V" + std::to_string(middle + 6) + "\" stroke=\"" + InkColour +
                       "\" stroke-width=\"1.5\" fill=\"none\"/>";
            }
            // The median's number sits 6 units past TrackRight, outside the track, so the bar
            // never covers it.
            svg += Text(TrackRight + 6, row + 13, 13, CompactRate(median) + "/s");
        }
        // The axis: 0, half the scale and the scale, in operations per second.
        const int axis = top + TitleHeight + static_cast<int>(records.size()) * RowHeight;
        // The axis appears only when some record had a quiet rate. Its labels include the 5 %
        // headroom, so a scale of 210 is labelled 0, 105 and 210. The anchors keep the end labels
        // inside the track.
        if (scale > 0) {
            svg += "<path d=\"M" + std::to_string(TrackLeft) + " " + std::to_string(axis) + "H" +
                   std::to_string(TrackRight) + "\" stroke=\"#9ca3af\"/>";
            for (const double share : {0.0, 0.5, 1.0}) {
                const double at = TrackLeft + share * (TrackRight - TrackLeft);
                svg += "<path d=\"M" + Number(at, 1) + " " + std::to_string(axis) + "V" +
                       std::to_string(axis + 4) + "\" stroke=\"#9ca3af\"/>";
                svg += Text(at, axis + 16, 11, share == 0 ? "0" : CompactRate(share * scale),
                            share == 0   ? "start"
                            : share == 1 ? "end"
                                         : "middle");
            }
        }
    }
    return svg + "</svg>";
}

// The group must hold at least one total and one newest run, because front() and back() are read
// without checks. Points are spread by run number rather than by position, so missing numbers show
// as gaps. A single point sits at the middle of the plot.
std::string TotalsChart(const ReportGroup& group, const char* colour) {
    const auto& points = group.Totals;
    const long first = points.front().Number;
    const long last = points.back().Number;
    // Starting at 1 keeps y from dividing by zero; when every total is 0, all points lie on the
    // baseline.
    std::int32_t highest = 1;
    for (const TotalPoint& point : points) highest = std::max(highest, point.Total);
    const auto x = [&](long number) {
        if (last == first) return (PlotLeft + PlotRight) / 2.0;
        return PlotLeft + static_cast<double>(number - first) / static_cast<double>(last - first) *
                              (PlotRight - PlotLeft);
    };
    // A total of 250 with highest 500 is drawn at 164 - 0.5 × 152 = 88. A negative total is held
    // at the baseline by the max.
    const auto y = [&](std::int32_t total) {
        return PlotBottom -
               std::max(0.0, static_cast<double>(total) / highest) * (PlotBottom - PlotTop);
    };
    std::string svg = "<svg class=\"totals\" viewBox=\"0 0 " + std::to_string(ChartWidth) + " " +
                      std::to_string(TotalsHeight) +
                      "\" role=\"img\" aria-label=\"The totals over time\">";
    // Grid lines sit at 0, at half the highest total and at the highest, each labelled to the left
    // of the plot.
    for (const double share : {0.0, 0.5, 1.0}) {
        const double at = PlotBottom - share * (PlotBottom - PlotTop);
        svg +=
            "<line x1=\"" + std::to_string(PlotLeft) + "\" x2=\"" + std::to_string(PlotRight) +
            "\" y1=\"" + Number(at, 1) + "\" y2=\"" + Number(at, 1) + "\" stroke=\"#e5e7eb\"/>" +
            Text(PlotLeft - 6, at + 4, 12, share == 0 ? "0" : CompactRate(share * highest), "end");
    }
    // Only the first and last run numbers label the horizontal axis.
    svg += Text(PlotLeft, PlotBottom + 20, 12, "run #" + std::to_string(first));
    svg += Text(PlotRight, PlotBottom + 20, 12, "run #" + std::to_string(last), "end");
    // A single point gets no line, only its marker.
    if (points.size() > 1) {
        svg += "<polyline fill=\"none\" stroke=\"#9ca3af\" stroke-width=\"1.5\" points=\"";
        for (const TotalPoint& point : points)
            svg += Number(x(point.Number), 1) + "," + Number(y(point.Total), 1) + " ";
        svg += "\"/>";
    }
    // Resized runs are 8-unit squares centred on the point. Busy ones are larger circles (r 4.5)
    // in BusyColour, and the rest are 3-unit circles in the record's colour. Each marker carries
    // its run's details as a title.
    for (const TotalPoint& point : points) {
        const std::string title = "<title>run #" + std::to_string(point.Number) + ": " +
                                  std::to_string(point.Total) +
                                  (point.Busy ? ", busy or unknown" : "") +
                                  (point.Resized ? ", resized" : "") + "</title>";
        if (point.Resized) {
            svg += "<rect x=\"" + Number(x(point.Number) - 4, 1) + "\" y=\"" +
                   Number(y(point.Total) - 4, 1) + "\" width=\"8\" height=\"8\" fill=\"" +
                   ResizedColour + "\">" + title + "</rect>";
        } else {
            svg += "<circle cx=\"" + Number(x(point.Number), 1) + "\" cy=\"" +
                   Number(y(point.Total), 1) + "\" r=\"" +
                   (point.Busy ? "4.5\" fill=\"" + std::string(BusyColour)
                               : "3\" fill=\"" + std::string(colour)) +
                   "\">" + title + "</circle>";
        }
    }
    const auto ring = [&](const ReportRun& run, const char* ring_colour) {
        svg += "<circle cx=\"" + Number(x(run.Number), 1) + "\" cy=\"" +
               Number(y(run.Record.Total), 1) + "\" r=\"8\" fill=\"none\" stroke=\"" + ring_colour +
               "\" stroke-width=\"2\"/>";
    };
    // The best run is ringed only when its number is within the charted range, since an older best
    // would land left of the plot. The newest run is always ringed.
    if (group.Best && group.Best->Number >= first) ring(*group.Best, BestColour);
    ring(group.Newest.back(), colour);
    return svg + "</svg>";
}

}  // namespace report_parts
