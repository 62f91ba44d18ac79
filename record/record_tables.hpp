// The record of runs as people read it: the table after a run, and --results as a table, JSON or
// CSV. Every text from a record is shown with control characters and direction marks escaped.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

#include "record/run_record.hpp"

// A rate in three figures with its unit: 930, 51.2k, 28.9M, 1.23G; "-" when there is none.
std::string CompactRate(const std::optional<double>& rate);

// The run as printed when it is stored: each test's count, its rate in operations per real
// second and the spread of its slices with its noise flag, the total, and the conditions' line.
std::string RunTable(const RunRecord& record);

// The record's fields that --results and --compare read as a screen: its size and mode.
std::string ScreenOf(const RunRecord& record);

struct ResultsOptions {
    enum class Format { Table, Json, Csv } format = Format::Table;
    // The table shows the newest runs that fit this many lines (0: every run); JSON and CSV
    // always give every run.
    std::size_t lines = 0;
    // The program's number of tests: the table and the CSV have a column for each of them, and
    // for every further test that a recorded run has. A run without a test shows a blank.
    std::size_t tests = 0;
};

// --results: prints the runs recorded in the file on out; each damaged line is skipped with a
// warning on err. The exit status: 0, or 1 when the file exists but cannot be read.
int PrintRecordedRuns(const std::optional<std::string>& path, const ResultsOptions& options,
                      std::ostream& out, std::ostream& err);
