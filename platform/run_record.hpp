// The record of finished runs: one JSON line per run in runs.jsonl, appended with one write, and
// the tables that show runs on standard output.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// One finished run with the machine it ran on. Texts that could not be found are empty, and
// are written as null.
struct RunRecord {
    std::string time;     // local date and time with its UTC offset: 2025-05-20T14:03:07+02:00
    std::string version;  // the program's version, 0.0.1
    std::array<std::int32_t, 8> counts{};  // tests 1 to 8
    std::int32_t total = 0;
    std::int32_t width = 0;  // the window's size in pixels
    std::int32_t height = 0;
    std::string videoDriver;             // SDL's video driver: x11, wayland ...
    std::string processor;               // the processor's model name
    std::int32_t logicalProcessors = 0;  // online logical processors
    std::string kernel;                  // the kernel's release
    std::string drawingKernels;          // the drawing kernel set: baseline, avx2, avx512
    std::string clock;                   // the clock's source
    double seconds = 0;                  // from START to the end of the last slice
};

// The record file: $XDG_STATE_HOME/mirdova/runs.jsonl when XDG_STATE_HOME holds an absolute path,
// else <home>/.local/state/mirdova/runs.jsonl; none when neither gives an absolute path.
std::optional<std::string> RunsFilePath(const char* xdg_state_home, const char* home);
// The same from the environment: XDG_STATE_HOME, then HOME, then the password database.
std::optional<std::string> RunsFilePath();

// The record as one line of JSON, ending in '\n'. Texts are escaped; bytes that are not UTF-8
// become U+FFFD, so the line is always valid JSON.
std::string RecordLine(const RunRecord& record);
// The record of one line (without its '\n'); nullopt with the reason in why when the line is not
// a whole record. Unknown fields are ignored, so that later versions' records still read.
std::optional<RunRecord> ParseRecordLine(std::string_view line, std::string& why);

// Appends the line to the file with one write(2) on O_APPEND, so that a crash leaves whole lines;
// the folders are made (mode 0700) when missing. A file whose last line was cut off (a full
// disk) gets a line break first, so that the new record stays a line of its own. On failure a
// message naming the file and the reason goes to standard error and false comes back.
bool AppendRecord(const std::string& path, const std::string& line);

// The local date and time of the moment with its UTC offset, as RunRecord::time holds it.
std::string LocalTimeText(std::time_t moment);
// The processor's model name from the text of /proc/cpuinfo; empty when it names none.
std::string ProcessorModel(std::string_view cpuinfo);

// The run's counts and total as a small table, as printed when the run is stored.
std::string CountsTable(const RunRecord& record);

// The records as a table, in the order given (the file's order: newest last); a '*' marks the
// best total at each screen size.
std::string RecordsTable(const std::vector<RunRecord>& records);

// --results: prints the runs recorded in the file as a table on out; each damaged line is
// skipped with a warning naming its line number on err. The exit status: 0, or 1 when the file
// exists but cannot be read.
int PrintRecordedRuns(const std::optional<std::string>& path, std::ostream& out, std::ostream& err);
