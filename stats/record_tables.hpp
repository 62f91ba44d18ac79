// The record of runs as people read it: the table after a run, and --results as a table, JSON or
// CSV. Every text from a record is shown with control characters and direction marks escaped.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "record/run_record.hpp"

// A number with this many decimals: 1.306, 0.1055.
std::string Fixed(double value, int decimals);

// A rate in three figures with its unit: 930, 51.2k, 28.9M, 1.23G; "-" when there is none.
std::string CompactRate(const std::optional<double>& rate);

// The run as printed when it is stored: each test's count, its rate in operations per real
// second and the spread of its slices with its noise flag, the total, and the conditions' line.
std::string RunTable(const RunRecord& record);

// The record's fields that --results and --compare read as a screen: its size and mode.
std::string ScreenOf(const RunRecord& record);

// How --results writes the runs it reads: a name and four steps. empty answers a record that is
// not there yet, begin comes before the first run, run writes one run, end closes the output.
// A table laid out in columns also has measure, which sees every run (or the newest that fit the
// terminal) before begin, to lay its columns out; it fits the terminal unless every run is asked.
struct ResultsOutput;
struct ResultsWriter {
    std::string_view Name;
    std::string_view What;  // what it writes, as the help says it
    void (*Empty)(ResultsOutput& output);
    void (*Begin)(ResultsOutput& output);
    void (*Run)(ResultsOutput& output, long number, const RunRecord& record);
    void (*End)(ResultsOutput& output);
    void (*Measure)(ResultsOutput& output, const RunRecord& record) = nullptr;
};

// The writers, the first being the default; a name not among them is nullptr.
std::span<const ResultsWriter> ResultsWriters();
const ResultsWriter* FindResultsWriter(std::string_view name);

struct ResultsOptions {
    const ResultsWriter* Writer = nullptr;  // the first unless given
    // A table shows the newest runs that fit this many lines (0: every run); the others always
    // give every run.
    std::size_t Lines = 0;
    // The program's number of tests: the table and the CSV have a column for each of them, and
    // for every further test that a recorded run has. A run without a test shows a blank.
    std::size_t Tests = 0;
};

// --results: prints the runs recorded in the file on out; each damaged line is skipped with a
// warning on err. The exit status: 0, or 1 when the file exists but cannot be read.
int PrintRecordedRuns(const std::optional<std::string>& path, const ResultsOptions& options,
                      std::ostream& out, std::ostream& err);
