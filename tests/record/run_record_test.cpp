// The record of finished runs: where it is, its line, the append, and reading it back.
#include "record/run_record.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "probe/machine.hpp"
#include "record/record_reader.hpp"
#include "stats/record_tables.hpp"
#include "support/temp_folder.hpp"

namespace {

// A format 1 record with every field the first format has. Total 36 is 1 + 2 + … + 8, the sum of
// Counts, and the slices and all later fields stay empty.
RunRecord Sample() {
    RunRecord record;
    record.Format = 1;
    record.Time = "2025-05-20T14:03:07+02:00";
    record.Version = "0.0.1";
    record.Counts = {1, 2, 3, 4, 5, 6, 7, 8};
    record.Total = 36;
    record.Width = 1024;
    record.Height = 768;
    record.VideoDriver = "x11";
    record.Processor = "Some CPU @ 2.00GHz";
    record.LogicalProcessors = 2;
    record.Kernel = "6.1.0-9-amd64";
    record.DrawingKernels = "avx2";
    record.Clock = "clock_gettime";
    record.Seconds = 16.5;
    return record;
}

// A record of format 2: each test's slices, the statistics, the conditions and the machine.
RunRecord SampleWithSlices() {
    // Builds on Sample, so the first format's fields are unchanged and only format 2's are added.
    RunRecord record = Sample();
    record.Format = 2;
    for (std::size_t k = 0; k < 8; ++k) {
        // Test k's 20 slices each count k. 20 slices of 0.1015625 s make the 2.03125 s kept in
        // TestSeconds.
        record.Slices.push_back(std::vector<std::int32_t>(20, static_cast<std::int32_t>(k)));
        record.SliceSeconds.push_back(std::vector<double>(20, 0.1015625));
        record.TestSeconds.push_back(2.03125);
        record.Rates.push_back(k * 9.75);
        // Test 3 has no spread, which RecordLine writes as null (checked below as
        // 0.0125,0.0125,null).
        record.Spread.push_back(k == 2 ? std::nullopt : std::optional<double>(0.0125));
    }
    RunConditions c;
    c.Verdict = "busy";
    c.Causes = {
        "busy: other programs used 93 % of a CPU during the run; scores are not comparable"};
    c.OthersCpu = 0.9312;
    c.Steal = 0;
    c.LoadStart = 0.5;
    c.LoadEnd = 2.25;
    c.Governor = "performance";
    c.ClockSource = "tsc";
    c.ClockAnchors = 181;
    c.ClockLargestDisagreement = 0.000002;
    record.Conditions = c;
    MachineDescription m;
    m.Processor = "Some CPU Brand @ 2.00GHz";
    m.Cores = 1;
    m.Threads = 2;
    m.L2Bytes = 1 << 20;
    // 24LL keeps the shift in 64 bits; 24 << 30 in an int would overflow.
    m.MemoryBytes = 24LL << 30;
    m.Virtualisation = "kvm";
    m.DisplayDriver = "x11";
    m.Xwayland = false;
    m.RefreshHz = 60;
    m.Compiler = "g++ 12.2.0";
    m.BuildType = "Release";
    record.Machine = m;
    record.SelfTest = "passed";
    return record;
}

// The sample's line as the first version of the program wrote it: the format that readers of the
// file rely on.
const std::string SampleLine =
    R"({"time":"2025-05-20T14:03:07+02:00","version":"0.0.1","counts":[1,2,3,4,5,6,7,8],)"
    R"("total":36,"width":1024,"height":768,"video_driver":"x11",)"
    R"("processor":"Some CPU @ 2.00GHz","logical_processors":2,"kernel":"6.1.0-9-amd64",)"
    R"("drawing_kernels":"avx2","clock":"clock_gettime","seconds":16.500})"
    "\n";

// XDG_STATE_HOME is used only when it is absolute, with trailing slashes dropped. Unset, empty or
// relative, it gives way to HOME/.local/state, and HOME too is used only when absolute. With
// neither usable there is no path at all.
TEST(RunsFilePath, FollowsXdgStateHomeThenHome) {
    const struct {
        const char *Xdg, *Home;
        std::optional<std::string> Expected;
    } cases[] = {
        {"/state", "/home/ann", "/state/mirdova/runs.jsonl"},
        {"/state//", "/home/ann", "/state/mirdova/runs.jsonl"},
        {nullptr, "/home/ann", "/home/ann/.local/state/mirdova/runs.jsonl"},
        {"", "/home/ann/", "/home/ann/.local/state/mirdova/runs.jsonl"},
        {"relative", "/home/ann", "/home/ann/.local/state/mirdova/runs.jsonl"},
        {nullptr, nullptr, std::nullopt},
        {"state", "home", std::nullopt},
    };
    for (const auto& c : cases) {
        // Unset variables are printed as (unset), because streaming a null char pointer is
        // undefined behaviour.
        EXPECT_EQ(RunsFilePath(c.Xdg, c.Home), c.Expected)
            << (c.Xdg ? c.Xdg : "(unset)") << " " << (c.Home ? c.Home : "(unset)");
    }
}

// Both samples must survive writing, reading and writing again unchanged. This checks that every
// field of both formats is written and read back.
TEST(RecordLine, EveryRecordReadsBackAsItWasAndWritesTheSameLine) {
    for (const RunRecord& record : {Sample(), SampleWithSlices()}) {
        const std::string line = RecordLine(record);
        // The first newline is the last byte, so a record is exactly one line.
        EXPECT_EQ(line.find('\n'), line.size() - 1);
        std::string why;
        // ParseRecordLine is given the line without its newline.
        const auto back = ParseRecordLine(line.substr(0, line.size() - 1), why);
        ASSERT_TRUE(back.has_value()) << why << "\n" << line;
        EXPECT_TRUE(*back == record) << line;
        // Writing the read record again yields the same bytes, so a record has one line form.
        EXPECT_EQ(RecordLine(*back), line);
    }
    const std::string line = RecordLine(SampleWithSlices());
    // Spot checks of format 2's names and nesting. Unset optionals such as on_battery and
    // kernel_source appear as null, and the clock and display fields appear as nested objects.
    for (const char* field :
         {R"("format":2)", R"("mode":"window")", R"("slices":[[0,0,)",
          R"("slice_seconds":[[0.1015625,)", R"("test_seconds":[2.03125,)",
          R"("spread":[0.0125,0.0125,null,)", R"("verdict":"busy")", R"("others_cpu":0.9312)",
          R"("on_battery":null)", R"("clock":{"source":"tsc","kernel_source":null,"anchors":181)",
          R"("display":{"driver":"x11","xwayland":false,"refresh_hz":60})",
          R"("self_test":"passed")"}) {
        EXPECT_NE(line.find(field), std::string::npos) << field << "\n" << line;
    }
}

// An empty text and an unknown one must stay apart: an empty string is written as "", a reset
// optional as null, and both read back as they were.
TEST(RecordLine, AnEmptyTextIsEmptyAndAnUnknownOneNull) {
    RunRecord record = Sample();
    record.Time = "";
    record.Version = "";
    record.Processor = "";
    record.Kernel.reset();
    const std::string line = RecordLine(record);
    EXPECT_NE(line.find(R"("time":"","version":"")"), std::string::npos) << line;
    EXPECT_NE(line.find(R"("processor":"")"), std::string::npos) << line;
    EXPECT_NE(line.find(R"("kernel":null)"), std::string::npos) << line;
    std::string why;
    const auto back = ParseRecordLine(line, why);
    ASSERT_TRUE(back.has_value()) << why;
    EXPECT_TRUE(*back == record);
    // Records that an earlier version wrote with a null time or version still read.
    const auto older = ParseRecordLine(
        R"({"time":null,"version":null,"counts":[1],"total":1,"width":2,"height":3})", why);
    ASSERT_TRUE(older.has_value()) << why;
    // A null time reads as the empty string instead of failing the line.
    EXPECT_EQ(older->Time, "");
}

TEST(RecordLine, TextsAreEscapedAndBytesThatAreNoUtf8Replaced) {
    RunRecord record = Sample();
    record.Processor = "a \"quoted\" \\ name\twith\x01 control, 日本, and a stray \xff byte";
    // INT32_MAX must survive as a count; the total equals it because the other counts are 0.
    record.Counts = {0, 0, INT32_MAX, 0, 0, 0, 0, 0};
    record.Total = INT32_MAX;
    const std::string line = RecordLine(record);
    EXPECT_NE(line.find(R"("processor":"a \"quoted\" \\ name\twith\u0001 control, 日本, )"
                        "and a stray \xEF\xBF\xBD byte\""),
              std::string::npos)
        << line;
    std::string why;
    const auto back = ParseRecordLine(line, why);
    ASSERT_TRUE(back.has_value()) << why;
    // Reading back gives the replacement character, not the stray byte, so the comparison is of
    // Processor alone and not of the whole record.
    EXPECT_EQ(back->Processor,
              "a \"quoted\" \\ name\twith\x01 control, 日本, and a stray \uFFFD byte");
    EXPECT_EQ(back->Counts, record.Counts);
    EXPECT_NE(RecordLine(record, true).find(R"(\u65e5\u672c)"), std::string::npos);
}

// SampleLine, the first format as written, must read as Sample with the defaults of the later
// fields: mode window and no slices.
TEST(ParseRecordLine, ReadsTheFirstFormatOtherWritersAndLaterVersions) {
    std::string why;
    const auto first = ParseRecordLine(SampleLine.substr(0, SampleLine.size() - 1), why);
    ASSERT_TRUE(first.has_value()) << why;
    EXPECT_TRUE(*first == Sample());
    EXPECT_EQ(first->Mode, "window");
    EXPECT_TRUE(first->Slices.empty());

    // Blanks, other field orders, escapes of every kind, fields of later versions, and a record
    // of nine tests.
    const std::string line =
        R"( { "seconds" : 1e1, "total":45 , "counts":[1,2,3,4,5,6,7,8,9], "width":1,"height":2,)"
        R"( "time":"t\u00e9\ud83d\ude00\/", "version":"9", "video_driver":null, "extra":[{}],)"
        R"( "format":7, "mode":"offscreen", "new":{"a":[true,false]} } )";
    // The line must read despite blanks around tokens and reordered fields. It also carries
    // unknown fields, skipped whatever their nesting, a format above 2, a null optional text, and
    // nine tests whose total 45 is 1 + … + 9.
    const auto record = ParseRecordLine(line, why);
    ASSERT_TRUE(record.has_value()) << why;
    EXPECT_EQ(record->Time, "t\u00e9\U0001F600/");
    // 1e1 reads as 10.0.
    EXPECT_EQ(record->Seconds, 10.0);
    EXPECT_EQ(record->Counts.size(), 9u);
    EXPECT_EQ(record->Format, 7);
    EXPECT_EQ(record->Mode, "offscreen");
    // A null text leaves the optional empty; it does not give an empty string.
    EXPECT_FALSE(record->VideoDriver.has_value());
}

// whole is SampleLine without its newline. Each case below must fail, with a reason that contains
// the expected text.
TEST(ParseRecordLine, ADamagedLineIsNoRecordAndSaysWhy) {
    const std::string whole = SampleLine.substr(0, SampleLine.size() - 1);
    // A line cut off anywhere, as a full disk leaves it, is never a record.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        std::string why;
        EXPECT_FALSE(ParseRecordLine(whole.substr(0, length), why).has_value()) << length;
        EXPECT_FALSE(why.empty()) << length;
    }
    // replaced changes the first occurrence of from, which must be in the line; added puts further
    // fields before the closing brace.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string line = whole;
        line.replace(line.find(from), from.size(), to);
        return line;
    };
    const auto added = [&](const std::string& fields) {
        return whole.substr(0, whole.size() - 1) + "," + fields + "}";
    };
    // A record of two tests left open, so that each case appends per-test fields and the closing
    // brace.
    const std::string two_tests = R"({"time":"t","version":"v","counts":[1,2],"total":3,)"
                                  R"("width":1,"height":1,)";
    // First come broken JSON (trailing bytes, two objects, the leading zero of 01024, a raw
    // control byte, a lone surrogate) and wrong types or missing fields. 2147483648 is one above
    // INT32_MAX. Then come per-test lists whose lengths disagree with counts or slices, 100000
    // nested brackets, and values out of range, each named with its range.
    const struct {
        std::string Line;
        const char* Why;
    } cases[] = {
        {"not json", "not JSON"},
        {"[1,2]", "not a JSON object"},
        {whole + "x", "not JSON"},
        {whole + whole, "not JSON"},
        {replaced("[1,2,3,4,5,6,7,8]", "[]"), "\"counts\""},
        {replaced("[1,2,3,4,5,6,7,8]", "[1,2,3,4,5,6,7,8.5]"), "\"counts\""},
        {replaced("[1,2,3,4,5,6,7,8]", "[1,2,3,4,5,6,7,2147483648]"), "\"counts\""},
        {replaced("[1,2,3,4,5,6,7,8]", "\"1,2,3,4,5,6,7,8\""), "\"counts\""},
        {replaced("\"total\":36,", ""), "\"total\""},
        {replaced("\"total\":36", "\"total\":\"36\""), "\"total\""},
        {replaced("\"width\":1024", "\"width\":01024"), "not JSON"},
        {replaced("\"time\":\"2025", "\"time\":\"20\x01"), "not JSON"},
        {replaced("\"time\":\"2025-05-20T14:03:07+02:00\",", ""), "\"time\""},
        {replaced("\"video_driver\":\"x11\"", "\"video_driver\":11"), "\"video_driver\""},
        {replaced("\"seconds\":16.500", "\"seconds\":\"16.5\""), "\"seconds\""},
        {replaced("\"x11\"", "\"x\\ud800\""), "not JSON"},
        {two_tests + R"("slices":[[1]]})", "\"slices\""},
        {two_tests + R"("slices":[[1],[2]],"slice_seconds":[[0.1],[0.1,0.2]]})",
         "\"slice_seconds\""},
        {two_tests + R"("slices":[[1],[2]]})", "\"slice_seconds\""},
        {two_tests + R"("rates":[1]})", "\"rates\""},
        {added(R"("conditions":[])"), "\"conditions\""},
        {added(R"("machine":{"cores":"two"})"), "\"cores\""},
        {std::string(100000, '[') + std::string(100000, ']'), "not a JSON object"},
        // Numbers no run can have: each is named with what it must be.
        {replaced("\"total\":36", "\"total\":-5"), "\"total\" is not the sum of the counts (36)"},
        {replaced("\"total\":36", "\"total\":99999"), "\"total\" is not the sum of the counts"},
        {replaced("[1,2,3,4,5,6,7,8]", "[1,2,3,4,5,6,7,-8]"),
         "\"counts\" is not a list of counts from 0 up"},
        {replaced("\"width\":1024", "\"width\":0"), "\"width\" is not a size from 1 to"},
        {replaced("\"width\":1024", "\"width\":-5"), "\"width\" is not a size from 1 to"},
        {replaced("\"height\":768", "\"height\":2000000"), "\"height\" is not a size from 1"},
        {replaced("\"seconds\":16.500", "\"seconds\":-5"), "\"seconds\" is not a number from 0"},
        {replaced("\"seconds\":16.500", "\"seconds\":1e308"), "\"seconds\" is not a number from 0"},
        {replaced("\"logical_processors\":2", "\"logical_processors\":-5"),
         "\"logical_processors\" is not a number from 0 up"},
        {two_tests + R"("slices":[[1],[-2]],"slice_seconds":[[0.1],[0.1]]})",
         "\"slices\" is not a list of lists of counts from 0 up"},
        {two_tests + R"("slices":[[1],[2]],"slice_seconds":[[0.1],[-0.1]]})",
         "\"slice_seconds\" is not a list of lists of lengths from 0 up"},
        {two_tests + R"("rates":[1,-1]})", "\"rates\" is not a list of numbers from 0 up"},
        {added(R"("machine":{"threads":0})"), "\"threads\" is not a number from 1 up"},
        {added(R"("machine":{"memory_bytes":-1})"), "\"memory_bytes\" is not a number from 1 up"},
        {added(R"("conditions":{"own_cpu":-0.5})"), "\"own_cpu\" is not a number from 0"},
        {added(R"("conditions":{"overruns":-1})"), "a count below 0"},
    };
    // why is fresh for each case, so a reason left by an earlier case cannot satisfy the check.
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(ParseRecordLine(c.Line, why).has_value()) << c.Line.substr(0, 200);
        EXPECT_NE(why.find(c.Why), std::string::npos) << c.Line.substr(0, 200) << ": " << why;
    }
}

// A record of ours has a few tests of 20 slices: a line with far more (10,000 tests) is skipped
// saying so; the most that is read still reads.
TEST(ParseRecordLine, ALineWithMoreTestsOrSlicesThanARecordCanHaveIsSkippedSayingSo) {
    // Builds a record of tests × slices in which every slice counts 1. Each count then equals the
    // number of slices and the total tests × slices matches their sum, so only the sizes can make
    // the line fail.
    const auto line = [](std::size_t tests, std::size_t slices) {
        std::string counts, test_slices, test_seconds;
        for (std::size_t n = 0; n < slices; ++n) {
            test_slices += n == 0 ? "1" : ",1";
            test_seconds += n == 0 ? "0.1" : ",0.1";
        }
        std::string all_slices, all_seconds;
        for (std::size_t k = 0; k < tests; ++k) {
            const std::string comma = k == 0 ? "" : ",";
            counts += comma + std::to_string(slices);
            all_slices += comma + "[" + test_slices + "]";
            all_seconds += comma + "[" + test_seconds + "]";
        }
        return R"({"time":"t","version":"v","counts":[)" + counts +
               "],\"total\":" + std::to_string(tests * slices) +
               R"(,"width":1,"height":1,"slices":[)" + all_slices + R"(],"slice_seconds":[)" +
               all_seconds + "]}";
    };
    // The limit is 1000 entries, both for counts and for a test's slices. 1000 reads, and 1001 is
    // refused with a reason that names the size and the limit.
    const struct {
        std::size_t Tests, Slices;
        const char* Why;  // empty: the line reads
    } cases[] = {
        {1000, 1, ""},
        {1, 1000, ""},
        {10000, 1, "\"counts\" has 10000 entries, more than a record of ours can have (1000)"},
        {1001, 1, "\"counts\" has 1001 entries, more than a record of ours can have (1000)"},
        {2, 1001, "\"slices\" has 1001 entries, more than a record of ours can have (1000)"},
    };
    for (const auto& c : cases) {
        std::string why;
        const std::optional<RunRecord> record = ParseRecordLine(line(c.Tests, c.Slices), why);
        // An empty Why also demands an empty reason when the line reads.
        EXPECT_EQ(why, c.Why) << c.Tests << " x " << c.Slices;
        if (*c.Why == '\0') {
            ASSERT_TRUE(record.has_value()) << c.Tests << " x " << c.Slices;
            EXPECT_EQ(record->Counts.size(), c.Tests);
            EXPECT_EQ(record->Slices.back().size(), c.Slices);
        } else {
            EXPECT_FALSE(record.has_value());
        }
    }
}

// path_ lies two folders below the temporary root, so the first AppendRecord must create
// state/mirdova.
class RecordFileTest : public testing::Test {
protected:
    // --results on the file: (exit status, standard output, standard error).
    std::tuple<int, std::string, std::string> Results(ResultsOptions options = {}) const {
        std::ostringstream out, err;
        // PrintRecordedRuns writes to the given streams, whose texts the tuple returns with the
        // status.
        const int status = PrintRecordedRuns(path_, options, out, err);
        return {status, out.str(), err.str()};
    }
    static std::vector<std::string> Lines(const std::string& text) {
        std::istringstream lines(text);
        std::vector<std::string> rows;
        for (std::string line; std::getline(lines, line);) rows.push_back(line);
        return rows;
    }

    // Declared before root_ and path_, which are made from it in declaration order.
    const TempFolder folder_{"run_record_test"};
    const std::string root_ = folder_.Path();
    const std::string path_ = folder_.Path("state/mirdova/runs.jsonl");
};

// Two appends give the two lines back to back. The folder made is open to its owner only: mode
// 0700, with the type bits masked off by 0777.
TEST_F(RecordFileTest, AppendsWholeLinesMakingThePrivateFolder) {
    EXPECT_TRUE(AppendRecord(path_, SampleLine));
    EXPECT_TRUE(AppendRecord(path_, SampleLine));
    EXPECT_EQ(ReadAll(path_), SampleLine + SampleLine);
    struct stat info {};
    ASSERT_EQ(stat((root_ + "/state/mirdova").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(RecordFileTest, AFolderThatCannotBeMadeIsReportedAndNothingElseChanges) {
    // A regular file where state should be a folder makes the folder impossible to create.
    std::ofstream(root_ + "/state") << "a file where a folder should be";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(AppendRecord(path_, SampleLine));
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("mirdova: cannot record the run in \"" + path_ + "\""), std::string::npos)
        << report;
    // The failed append leaves the file that stood in its way untouched.
    EXPECT_EQ(ReadAll(root_ + "/state"), "a file where a folder should be");
}

// A write cut short (here by the file-size limit, as a full disk would) is reported and taken
// back out of the file, so that no reader meets half a line; the next record starts on a line of
// its own, also after a line that an earlier crash left cut.
TEST_F(RecordFileTest, AnAppendCutShortIsReportedAndTakenBack) {
    // The first 50 bytes of SampleLine without a newline, as a crash leaves a line cut.
    const std::string cut_before = SampleLine.substr(0, 50);
    const struct {
        const char* Name;
        std::string Before;
        std::string After;  // after the cut append and a whole one
        const char* Skipped;
    } cases[] = {
        {"after whole lines", SampleLine, SampleLine + SampleLine, nullptr},
        {"after a line cut by a crash", SampleLine + cut_before,
         SampleLine + cut_before + "\n" + SampleLine, "line 2 skipped: "},
    };
    for (const auto& c : cases) {
        // Each case starts with no record file at all.
        std::system(("rm -rf '" + root_ + "/state'").c_str());
        ASSERT_TRUE(AppendRecord(path_, c.Before)) << c.Name;
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // With SIGXFSZ ignored, a write past the file-size limit returns short instead of killing
        // the process.
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // The limit lets exactly 100 bytes beyond Before into the file, so the append of
        // SampleLine is cut after 100.
        small.rlim_cur = c.Before.size() + 100;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        testing::internal::CaptureStderr();
        const bool cut = AppendRecord(path_, SampleLine);
        const std::string report = testing::internal::GetCapturedStderr();
        // The limit and the handler are restored before any check, so the expectations and the
        // next append run without the small limit.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, old_handler);
        EXPECT_FALSE(cut) << c.Name;
        // The bytes to write are SampleLine.size() plus 1 when the file ended inside a line,
        // because the newline that ends the cut line goes out in the same append.
        EXPECT_EQ(report, "mirdova: cannot record the run in \"" + path_ + "\": only 100 of " +
                              std::to_string(SampleLine.size() + (c.Skipped ? 1 : 0)) +
                              " bytes were written (is the disk full?)\n")
            << c.Name;
        // The cut append is taken back, so the file is Before again, including a crash's cut line
        // without its newline.
        EXPECT_EQ(ReadAll(path_), c.Before) << c.Name;

        ASSERT_TRUE(AppendRecord(path_, SampleLine)) << c.Name;
        // The next whole append first ends a crash's cut line, so the record lands on a line of
        // its own and only the cut line is skipped.
        EXPECT_EQ(ReadAll(path_), c.After) << c.Name;
        const auto [status, out, err] = Results();
        EXPECT_EQ(status, 0) << c.Name;
        EXPECT_EQ(err, c.Skipped ? "mirdova: \"" + path_ + "\" " + c.Skipped + "not JSON\n" : "")
            << c.Name;
    }
}

TEST_F(RecordFileTest, ResultsPrintTheRunsNewestLastMarkingTheBestAtEachScreenSize) {
    // Counts[0] takes the difference, so the counts still sum to the new total as ParseRecordLine
    // demands.
    const auto record = [](const char* time, std::int32_t total, std::int32_t width) {
        RunRecord r = Sample();
        r.Time = time;
        r.Counts[0] += total - r.Total;
        r.Total = total;
        r.Width = width;
        return RecordLine(r);
    };
    ASSERT_TRUE(AppendRecord(path_, record("day 1", 500, 1024)));
    // AppendRecord writes any text, so a damaged line can be planted between runs.
    ASSERT_TRUE(AppendRecord(path_, "{\"time\":\"damaged\n"));
    ASSERT_TRUE(AppendRecord(path_, record("day 2", 700, 1024)));
    ASSERT_TRUE(AppendRecord(path_, record("day 3", 300, 640)));
    ASSERT_TRUE(AppendRecord(path_, record("day 4", 600, 1024)));

    const auto [status, out, err] = Results();
    EXPECT_EQ(status, 0);
    // The damaged line is skipped with a note on standard error, and the runs are numbered 1 to 4
    // without it.
    EXPECT_EQ(err, "mirdova: \"" + path_ + "\" line 2 skipped: not JSON\n");
    const std::vector<std::string> rows = Lines(out);
    // A line naming the file, the column heads, and one row for each run.
    ASSERT_EQ(rows.size(), 6u) << out;
    EXPECT_NE(rows[0].find(path_), std::string::npos);
    EXPECT_EQ(rows[1].rfind("#  time   screen    total     conditions  series  test 1", 0), 0u)
        << rows[1];
    // The best at 1024 x 768 is day 2's, the only one at 640 x 768 day 3's.
    const char* expected[] = {"1  day 1  1024x768    500     -           -       ",
                              "2  day 2  1024x768    700  *  -           -       ",
                              "3  day 3  640x768     300  *  -           -       ",
                              "4  day 4  1024x768    600     -           -       "};
    // Every row also carries Sample's processor text.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[2 + i].rfind(expected[i], 0), 0u) << rows[2 + i];
        EXPECT_NE(rows[2 + i].find("Some CPU @ 2.00GHz"), std::string::npos) << rows[2 + i];
    }
}

// Each writer of --results answers a record that is not there, one with no whole run and one
// of a run in its own form; the command line knows each by its name.
TEST_F(RecordFileTest, EveryWriterAnswersNoRecordNoRunAndARun) {
    // The CSV head is the same whether the record is missing, damaged only, or holds a run.
    const std::string head = "number,time,version,mode,width,height,resized,total,count1,";
    const struct {
        std::string_view Name;
        std::string Missing, DamagedOnly, RunStarts;
    } cases[] = {
        {"table", "No runs recorded yet in", "No whole run recorded in", "Runs recorded in"},
        {"json", "[]\n", "[]\n", "[\n{\"format\":"},
        {"csv", head, head, head},
    };
    // The three cases cover every registered writer.
    ASSERT_EQ(ResultsWriters().size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name));
        ResultsOptions options;
        // Writers are found by name; an unknown name gives nullptr, as xml does below.
        options.Writer = FindResultsWriter(c.Name);
        ASSERT_NE(options.Writer, nullptr);
        // Tests is the program's number of tests, which the CSV head uses when no run gives it
        // one.
        options.Tests = 8;
        // Removes whatever file the previous case left, so that the first Results meets no record;
        // a failure on the first pass, when no file exists, is ignored.
        std::remove(path_.c_str());
        EXPECT_EQ(std::get<1>(Results(options)).rfind(c.Missing, 0), 0u);
        // A file holding only a damaged line is a record with no whole run.
        ASSERT_TRUE(AppendRecord(path_, "damaged\n"));
        const auto [status, out, err] = Results(options);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out.rfind(c.DamagedOnly, 0), 0u) << out;
        // CSV writes its head alone when no run reads.
        if (c.Name == "csv") {
            EXPECT_EQ(Lines(out).size(), 1u);
        }
        ASSERT_TRUE(AppendRecord(path_, RecordLine(Sample())));
        const std::string one = std::get<1>(Results(options));
        EXPECT_EQ(one.rfind(c.RunStarts, 0), 0u) << one;
        EXPECT_NE(one.find("1024"), std::string::npos) << one;
    }
    EXPECT_EQ(FindResultsWriter("xml"), nullptr);
}

// A missing record is not an error. A directory or a FIFO in its place gives status 1 and nothing
// on standard output.
TEST_F(RecordFileTest, ResultsWithoutRecordsOrWithAnUnreadableFile) {
    {
        const auto [status, out, err] = Results();
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out, "No runs recorded yet in \"" + path_ + "\".\n");
        EXPECT_EQ(err, "");
    }
    ASSERT_EQ(std::system(("mkdir -p '" + path_ + "'").c_str()), 0);
    {
        const auto [status, out, err] = Results();
        EXPECT_EQ(status, 1);
        EXPECT_EQ(out, "");
        EXPECT_EQ(err,
                  "mirdova: cannot read the record of runs \"" + path_ + "\": is a directory\n");
    }
    rmdir(path_.c_str());
    // A FIFO opened for reading waits until a writer opens it, so the reader has to refuse it
    // without waiting.
    ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);  // must not hold the program
    {
        const auto [status, out, err] = Results();
        EXPECT_EQ(status, 1);
        EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
    }
}

// Four programs appending at once leave every record whole and no line empty: the look at the last
// byte and the write are one under the lock.
TEST_F(RecordFileTest, ProgramsAppendingAtOnceLeaveNoEmptyLines) {
    // Each of four processes appends 1000 copies of SampleLine to a record that already holds one.
    constexpr int Writers = 4;
    constexpr int Appends = 1000;
    ASSERT_TRUE(AppendRecord(path_, SampleLine));
    std::vector<pid_t> children;
    for (int w = 0; w < Writers; ++w) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child leaves with _exit, which runs no destructors or atexit handlers, so it does
        // not tear down its copy of the fixture or report to gtest. Its status turns 1 at the
        // first failed append.
        if (child == 0) {
            for (int i = 0; i < Appends; ++i) {
                if (!AppendRecord(path_, SampleLine)) _exit(1);
            }
            _exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::vector<std::string> lines = Lines(ReadAll(path_));
    // 4001 lines, each a whole SampleLine: a line joined to another or an empty line would fail
    // here.
    EXPECT_EQ(lines.size(), 1u + Writers * Appends);
    for (const std::string& line : lines) ASSERT_EQ(line + "\n", SampleLine);
}

// A line past the limit and the NUL bytes a crash leaves are reported and skipped; the records
// around them still read.
TEST_F(RecordFileTest, LongLinesAndNulBytesAreReportedAsDamage) {
    ASSERT_TRUE(AppendRecord(path_, SampleLine));
    {
        std::ofstream file(path_, std::ios::app | std::ios::binary);
        file << std::string(MaxRecordLine + 1, 'x') << "\n";
        file << std::string(300000, '\0');
        file << std::string(5, '\0') << SampleLine;  // NULs before a record on its line
    }
    std::vector<long> read;
    std::vector<std::string> warnings;
    // ReadRecords calls the first callback with the line number and record of each good line, and
    // the second with each warning.
    const RecordFileReport report = ReadRecords(
        path_, [&](long line, RunRecord&) { read.push_back(line); },
        [&](const std::string& warning) { warnings.push_back(warning); });
    EXPECT_EQ(report.State, RecordFile::Read);
    EXPECT_EQ(read, (std::vector<long>{1, 3}));
    // The message gives MaxRecordLine as 65536 together with the line's own length; Damaged counts
    // the two damaged lines.
    EXPECT_EQ(warnings,
              (std::vector<std::string>{"line 2 skipped: longer than 65536 bytes (65537 bytes)",
                                        "line 3: 300005 NUL bytes skipped"}));
    EXPECT_EQ(report.Damaged, 2);
}

// Memory stays bounded whatever the file: a line of 200 MB and 200 MB of NULs are read under an
// address-space limit that holding either would break.
TEST_F(RecordFileTest, AHugeFileIsReadInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves far more address space than the limit";
#else
    // The folder comes from this append. The big file is built beside the record and then renamed
    // over it.
    ASSERT_TRUE(AppendRecord(path_, SampleLine));  // makes the folder
    {
        std::ofstream file(path_ + ".big", std::ios::binary);
        // One line of 200 MiB, 200 MiB of NULs on the next line, then one record.
        const std::string block(1 << 20, 'y');
        for (int i = 0; i < 200; ++i) file << block;
        file << "\n";
        const std::string nuls(1 << 20, '\0');
        for (int i = 0; i < 200; ++i) file << nuls;
        file << "\n" << SampleLine;
    }
    ASSERT_EQ(rename((path_ + ".big").c_str(), path_.c_str()), 0);
    // The address-space limit is set in a child, so the test process keeps its own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        // The first number in /proc/self/statm is the program's total size in pages. The limit
        // allows 64 MiB more, far less than either 200 MiB run of bytes.
        std::ifstream status("/proc/self/statm");
        long pages = 0;
        status >> pages;
        limit.rlim_cur = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (64 << 20);
        setrlimit(RLIMIT_AS, &limit);
        long records = 0, warnings = 0;
        ReadRecords(
            path_, [&](long, RunRecord&) { ++records; }, [&](const std::string&) { ++warnings; });
        // Success is one record and two warnings; a failed allocation ends the child some other
        // way and fails the check below.
        _exit(records == 1 && warnings == 2 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
#endif
}

// Thirty runs; the last one's time holds terminal control sequences and direction bytes.
TEST_F(RecordFileTest, ResultsShowTheNewestRunsThatFitAndEscapeForeignText) {
    for (int i = 1; i <= 30; ++i) {
        RunRecord record = Sample();
        record.Time = i == 30 ? "\x1b[1A\x1b[2K\xe2\x80\xae gone" : "run " + std::to_string(i);
        ASSERT_TRUE(AppendRecord(path_, RecordLine(record)));
    }
    ResultsOptions options;
    // Lines = 10 keeps the newest ten runs, 21 to 30.
    options.Lines = 10;
    const auto [status, out, err] = Results(options);
    EXPECT_EQ(status, 0);
    const std::vector<std::string> rows = Lines(out);
    // The path line, the head, ten rows and the note on older runs make 13.
    ASSERT_EQ(rows.size(), 13u) << out;
    EXPECT_EQ(rows[2].rfind("21  run 21", 0), 0u) << rows[2];
    // Control and direction bytes are written as escapes, so no escape byte reaches the terminal.
    EXPECT_EQ(rows[11].rfind("30  \\x1B[1A\\x1B[2K\\u202E gone", 0), 0u) << rows[11];
    EXPECT_EQ(rows[12], "(20 older runs left out; --all shows every run)");
    EXPECT_EQ(out.find('\x1b'), std::string::npos);

    // Lines = 0 shows every run: 30 rows plus the path and head lines, and no note.
    options.Lines = 0;
    EXPECT_EQ(Lines(std::get<1>(Results(options))).size(), 32u);
}

// The JSON writer gives an array of the records, each as RecordLine writes it with its second
// argument set, one to a line.
TEST_F(RecordFileTest, ResultsAsJsonAndCsv) {
    RunRecord record = Sample();
    record.Processor = "Name, with \"quotes\"";
    ASSERT_TRUE(AppendRecord(path_, RecordLine(record)));
    ASSERT_TRUE(AppendRecord(path_, "damaged\n"));
    ASSERT_TRUE(AppendRecord(path_, RecordLine(Sample())));
    ResultsOptions options;
    options.Writer = FindResultsWriter("json");
    const auto [status, json, err] = Results(options);
    EXPECT_EQ(status, 0);
    // pop_back drops RecordLine's newline; the writer puts ",\n" between records and "\n]" after
    // the last.
    std::string first = RecordLine(record, true);
    std::string second = RecordLine(Sample(), true);
    first.pop_back();
    second.pop_back();
    EXPECT_EQ(json, "[\n" + first + ",\n" + second + "\n]\n");
    EXPECT_NE(err.find("line 2 skipped"), std::string::npos);

    options.Writer = FindResultsWriter("csv");
    const std::vector<std::string> rows = Lines(std::get<1>(Results(options)));
    // A head and two rows: the damaged line gives no row.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].rfind("number,time,version,mode,width,height,resized,total,count1,", 0), 0u);
    EXPECT_EQ(rows[1].rfind("1,2025-05-20T14:03:07+02:00,0.0.1,window,1024,768,false,36,1,2,", 0),
              0u)
        << rows[1];
    // A field with a comma or quotes is put in quotes, and its own quotes are doubled.
    EXPECT_NE(rows[1].find(",\"Name, with \"\"quotes\"\"\","), std::string::npos) << rows[1];
}

// Records of other versions with fewer or more tests than the program's eight read as they are:
// every test has its column, and a run without it shows a blank there.
TEST_F(RecordFileTest, ResultsOfRunsWithFewerAndMoreTestsShowABlankForAMissingTest) {
    // Total is recomputed so that the record passes the check that it sums the counts.
    const auto with_counts = [](std::vector<std::int32_t> counts) {
        RunRecord r = Sample();
        r.Counts = std::move(counts);
        r.Total = 0;
        for (const std::int32_t count : r.Counts) r.Total += count;
        return RecordLine(r);
    };
    // One record holds runs of seven and of nine tests.
    ASSERT_TRUE(AppendRecord(path_, with_counts({1, 2, 3, 4, 5, 6, 7})));
    ASSERT_TRUE(AppendRecord(path_, with_counts({1, 2, 3, 4, 5, 6, 7, 8, 9})));
    struct Column {
        const char* Head;
        char Seven, Nine;  // the last character of the two runs' cells (counts to the right)
    };
    // Seven and Nine are the last characters of the two runs' cells under each head: the count's
    // last digit, or '-' for a test the run lacks.
    const struct {
        std::size_t ProgramTests;
        std::vector<Column> Columns;
        const char* CsvSeven;
    } cases[] = {
        {8, {{"test 7", '7', '7'}, {"test 8", '-', '8'}, {"test 9", '-', '9'}}, ",5,6,7,,,"},
        {10, {{"test 9", '-', '9'}, {"test 10", '-', '-'}}, ",5,6,7,,,,"},
    };
    // Columns run to the larger of the program's tests and the record's most, so 9 columns for 8
    // and 10 for 10. A run lacking a test shows '-' in the table and an empty field in the CSV.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ProgramTests);
        ResultsOptions options;
        options.Tests = c.ProgramTests;
        const auto [status, out, err] = Results(options);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(err, "");
        const std::vector<std::string> rows = Lines(out);
        ASSERT_EQ(rows.size(), 4u) << out;
        for (const Column& column : c.Columns) {
            const std::size_t at = rows[1].find(std::string(column.Head) + " ");
            ASSERT_NE(at, std::string::npos) << rows[1];
            // end is the index of the head's last character, under which each cell ends.
            const std::size_t end = at + std::string(column.Head).size() - 1;
            ASSERT_LT(end, std::min(rows[2].size(), rows[3].size()));
            EXPECT_EQ(rows[2][end], column.Seven) << column.Head << "\n" << out;
            EXPECT_EQ(rows[3][end], column.Nine) << column.Head << "\n" << out;
        }

        options.Writer = FindResultsWriter("csv");
        const std::vector<std::string> csv = Lines(std::get<1>(Results(options)));
        ASSERT_EQ(csv.size(), 3u);
        // The CSV's last count column is count9 with 8 program tests and count10 with 10.
        const std::size_t columns = std::max<std::size_t>(9, c.ProgramTests);
        EXPECT_NE(csv[0].find("count" + std::to_string(columns) + ",rate1,"), std::string::npos)
            << csv[0];
        EXPECT_NE(csv[1].find(c.CsvSeven), std::string::npos) << csv[1];
    }
    // With no record yet the CSV's head has a column for each of the program's tests.
    ASSERT_EQ(unlink(path_.c_str()), 0);
    ResultsOptions options;
    options.Writer = FindResultsWriter("csv");
    options.Tests = 8;
    EXPECT_NE(std::get<1>(Results(options)).find("count8,rate1,"), std::string::npos);
}

// The first model name is taken with its trailing blank dropped, and without one the Model line is
// used. An empty value or an empty text gives an empty name.
TEST(ProcessorModel, TakesTheModelNameOfTheFirstProcessor) {
    const struct {
        const char* Cpuinfo;
        const char* Model;
    } cases[] = {
        {"processor\t: 0\nvendor_id\t: GenuineIntel\nmodel\t\t: 85\n"
         "model name\t: Intel(R) Xeon(R) CPU @ 2.00GHz \nprocessor\t: 1\n"
         "model name\t: Other\n",
         "Intel(R) Xeon(R) CPU @ 2.00GHz"},
        {"processor\t: 0\nBogoMIPS\t: 108.00\n\nHardware\t: BCM2835\n"
         "Model\t\t: Raspberry Pi 4 Model B Rev 1.4\n",
         "Raspberry Pi 4 Model B Rev 1.4"},
        {"processor\t: 0\nmodel name\t: \n", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ProcessorModel(c.Cpuinfo), c.Model) << c.Cpuinfo;
}

// A fixture of an ARM kernel's /proc/cpuinfo: one block a processor, its cores' numbers only.
std::string ArmCpuinfo(std::initializer_list<std::pair<const char*, const char*>> cores) {
    // Each block numbers its processor from 0 and carries the implementer and part exactly as
    // given.
    std::string text;
    int n = 0;
    for (const auto& [implementer, part] : cores) {
        text += "processor\t: ";
        text += std::to_string(n++);
        text +=
            "\nBogoMIPS\t: 108.00\nFeatures\t: fp asimd evtstrm aes pmull sha1 sha2 crc32\n"
            "CPU implementer\t: ";
        text += implementer;
        text += "\nCPU architecture: 8\nCPU variant\t: 0x4\nCPU part\t: ";
        text += part;
        text += "\nCPU revision\t: 1\n\n";
    }
    return text;
}

TEST(ArmProcessorName, NamesTheCoresFromTheirNumbersAfterTheBoardAndIsNeverEmpty) {
    using namespace std::string_literals;
    // A board name, from the device tree or from cpuinfo, comes first with the core names in
    // parentheses, and different parts are joined with " + ". Unknown numbers are shown as they
    // are. The s literal keeps the device tree's trailing NUL in the string, which
    // ArmProcessorName must drop.
    const struct {
        const char* Name;
        std::string Cpuinfo;
        std::string DeviceTreeModel;  // as the file holds it, with its NUL
        const char* Processor;
    } cases[] = {
        {"Raspberry Pi 5", ArmCpuinfo({{"0x41", "0xd0b"}, {"0x41", "0xd0b"}, {"0x41", "0xd0b"}}),
         "Raspberry Pi 5 Model B Rev 1.0\0"s, "Raspberry Pi 5 Model B Rev 1.0 (ARM Cortex-A76)"},
        {"Graviton 3, no device tree", ArmCpuinfo({{"0x41", "0xd40"}, {"0x41", "0xd40"}}), "",
         "ARM Neoverse-V1"},
        {"big and little cores, little first", ArmCpuinfo({{"0x41", "0xd05"}, {"0x41", "0xd0b"}}),
         "", "ARM Cortex-A76 + Cortex-A55"},
        {"Ampere Altra", ArmCpuinfo({{"0x41", "0xd0c"}}), "", "ARM Neoverse-N1"},
        {"an unknown part", ArmCpuinfo({{"0x41", "0xd99"}}), "", "ARM part 0xd99"},
        {"an unknown maker", ArmCpuinfo({{"0x99", "0x001"}}), "", "implementer 0x99 part 0x001"},
        {"two makers", ArmCpuinfo({{"0x61", "0x023"}, {"0x41", "0xd03"}}), "",
         "ARM Cortex-A53 + Apple M1 Firestorm"},
        {"the board in cpuinfo",
         ArmCpuinfo({{"0x41", "0xd08"}}) +
             "Hardware\t: BCM2835\nModel\t\t: Raspberry Pi 4 Model B\n",
         "", "Raspberry Pi 4 Model B (ARM Cortex-A72)"},
        {"a board, no numbers", "processor\t: 0\n", "Some Board\0"s, "Some Board"},
        {"numbers that are not numbers", ArmCpuinfo({{"0xzz", "0xd0b"}, {"65", "0xd0b"}}), "",
         "unknown ARM processor"},
        {"nothing at all", "", "", "unknown ARM processor"},
    };
    // With the last case's blocks, and with no data at all, the result is the fixed unknown text,
    // never an empty name.
    for (const auto& c : cases)
        EXPECT_EQ(ArmProcessorName(c.Cpuinfo, c.DeviceTreeModel), c.Processor) << c.Name;
}

// 123456 s is one day and 37056 s, so 10:17:36 UTC on the day after the epoch. POSIX TZ signs run
// opposite to the offset: IST-5:30 is 5:30 east and PST8 is 8 hours west.
TEST(LocalTimeText, GivesTheLocalTimeWithItsOffset) {
    const char* saved = std::getenv("TZ");
    const std::string old = saved ? saved : "";
    const struct {
        const char* Zone;
        const char* Text;
    } cases[] = {
        {"UTC0", "1970-01-02T10:17:36+00:00"},
        {"IST-5:30", "1970-01-02T15:47:36+05:30"},
        {"PST8", "1970-01-02T02:17:36-08:00"},
    };
    for (const auto& c : cases) {
        setenv("TZ", c.Zone, 1);
        // tzset makes the new TZ take effect for LocalTimeText.
        tzset();
        EXPECT_EQ(LocalTimeText(123456), c.Text) << c.Zone;
    }
    // TZ is restored, or unset again, so later tests see the zone they started with.
    if (saved) {
        setenv("TZ", old.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace
