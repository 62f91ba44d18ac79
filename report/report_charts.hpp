// The report page's parts that its two files share: its colours, its numbers and names of runs,
// and its charts (record/report_charts.cpp) that the page (record/report_page.cpp) lays out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "report/html_report.hpp"

namespace report_parts {

// The records' colours, the first record's first; the legend and the charts name the same.
inline constexpr const char* RecordColours[] = {"#2563eb", "#d97706", "#059669", "#0891b2",
                                                "#db2777", "#4d7c0f", "#854d0e", "#4b5563"};
static_assert(std::size(RecordColours) >= ReportSources, "a colour for every record");
inline constexpr const char* BestColour = "#f59e0b";
inline constexpr const char* BusyColour = "#dc2626";
inline constexpr const char* ResizedColour = "#7c3aed";
inline constexpr const char* InkColour = "#111827";

// A number with the given decimals, as SVG and the tables write it.
std::string Number(double value, int decimals = 0);
// The run's time as people read it: its date and its time of day apart, with a space between
// them, or a line break in the table's narrow column.
std::string TimeText(const std::string& time, const char* between = " ");
// "run #N of <time>".
std::string RunName(const ReportRun& run);
// "A", "B" ... for the records in their order.
std::string RecordLetter(std::size_t index);

// The quiet runs' rates of one test in a group, oldest first.
std::vector<double> QuietRates(const ReportGroup& group, std::size_t test);

// One record's runs at a setting, as the rates chart shows them; group null where the record has
// no run at the setting.
struct ChartRecord {
    const ReportGroup* Group;
    const char* Colour;
};
// Per test, a bar for each record: the median of its quiet runs' rates, with a whisker from its
// lowest run to its highest and a tick for each run, all of them rates of whole runs; under them
// an axis from 0 with its numbers. Each test has a scale of its own; the names are the tests'.
std::string RatesChart(const std::vector<ChartRecord>& records,
                       const std::vector<std::string>& names);
// The totals of the group's runs over their numbers, in the record's colour; busy runs red,
// resized ones purple squares, the best and the newest ringed.
std::string TotalsChart(const ReportGroup& group, const char* colour);

}  // namespace report_parts
