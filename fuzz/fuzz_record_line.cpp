// Arbitrary bytes as a line of the record of runs. A line that reads as a record must write a
// line that reads back to the same record and writes the same line again; the tables made of it
// must hold no byte a terminal would obey; nothing may crash, leak or hang.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "record/run_record.hpp"
#include "stats/compare_runs.hpp"
#include "stats/record_tables.hpp"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& line) {
    std::fprintf(stderr, "fuzz_record_line: %s\n%s\n", what, line.c_str());
    std::abort();
}

bool Obeyed(const std::string& text) {
    for (unsigned char c : text) {
        if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
    }
    return text.find("\u202E") != std::string::npos || text.find("\xC2\x9B") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    std::string why;
    const std::optional<RunRecord> record = ParseRecordLine(line, why);
    if (!record) {
        if (why.empty()) Fail("a refused line without a reason", std::string(line));
        return 0;
    }
    const std::string written = RecordLine(*record);
    std::string again;
    const std::optional<RunRecord> back =
        ParseRecordLine(std::string_view(written).substr(0, written.size() - 1), again);
    if (!back) Fail(("the written line does not read back: " + again).c_str(), written);
    if (RecordLine(*back) != written) Fail("the line read back writes another line", written);
    if (Obeyed(RunTable(*record))) Fail("the run's table holds a control character", written);
    RunGroup a{"a", "run 1", {Grouped(1, *record)}, 0, 0};
    RunGroup b{"b", "run 1", {Grouped(1, *back)}, 0, 0};
    if (Obeyed(ComparisonText(a, b))) Fail("the comparison holds a control character", written);
    return 0;
}
