// The report page's parts that its two files share: its colours, its numbers and names of runs,
// and its charts (record/report_charts.cpp) that the page (record/report_page.cpp) lays out.
#pragma once

#include <string>
#include <vector>

#include "record/html_report.hpp"

namespace report_parts {

// The charts' colours; the legend and the style sheet name the same.
inline constexpr const char* NewestColour = "#2563eb";
inline constexpr const char* BestColour = "#f59e0b";
inline constexpr const char* EarlierColour = "#9ca3af";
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

// Each test's rate of the newest run (the wide bar), of the best run (the narrow bar) and of the
// earlier runs (ticks), each test on its own scale from 0; the names are the tests'.
std::string RatesChart(const ReportGroup& group, const std::vector<std::string>& names);
// The totals of the group's runs over their numbers.
std::string TotalsChart(const ReportGroup& group);

}  // namespace report_parts
