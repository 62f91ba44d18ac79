// --compare: two crafted records test by test, their warnings, and the arguments that name runs.
#include "record/compare_runs.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "record/run_stats.hpp"
#include "support/temp_folder.hpp"

namespace {

// A run of eight tests whose slices count around 1000 (test 4 `factor` times as many).
RunRecord Crafted(double factor, const char* time) {
    // Each of the eight tests gets 20 slices. The fields set here are the ones whose differences
    // the comparison warns about, so two crafted runs agree on all of them unless a test changes
    // one.
    RunRecord record;
    record.time = time;
    record.version = "0.0.1";
    record.width = 640;
    record.height = 480;
    record.drawingKernels = "avx2";
    record.clock = "tsc";
    for (int k = 0; k < 8; ++k) {
        std::vector<std::int32_t> counts;
        for (int n = 0; n < 20; ++n) {
            // (n * 7) % 5 walks 0, 2, 4, 1, 3 and repeats. The slices therefore cycle 1000, 1040,
            // 1080, 1020, 1060, one cycle sums to 5200, and a test's 20 slices sum to 20800.
            const double base = 1000 + 20 * ((n * 7) % 5);
            // Only test 4 (index 3) is scaled, and the cast truncates. Factor 1.5 gives 1500,
            // 1560, 1620, 1530, 1590, while factor 2 doubles every slice exactly, so each slice's
            // ratio between runs is exactly 2.
            counts.push_back(static_cast<std::int32_t>(k == 3 ? base * factor : base));
        }
        record.slices.push_back(counts);
        // Every slice lasts the same 0.1015625 s, an exact binary fraction. Two runs' rates
        // therefore compare as their counts do.
        record.sliceSeconds.push_back(std::vector<double>(20, 0.1015625));
        // The test's count is kept equal to the sum of its slices, and the run's total to the sum
        // of the counts.
        std::int32_t count = 0;
        for (std::int32_t c : counts) count += c;
        record.counts.push_back(count);
        record.total += count;
    }
    // Takes one flag per test. The with_tests lambda below copies testSeconds, rates and spread,
    // which Crafted leaves to this call to derive from the slices.
    AddSliceStatistics(record, std::vector<bool>(8, true));
    return record;
}

// Splits on '\n' without keeping it. A last line without a newline still counts, and an empty text
// gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Run 2 equals run 1 except that test 4 counts twice as many in every slice. Test 4's ratio and
// the range of its slice ratios are therefore all 2.000, and every other row shows 1.000.
TEST(ComparisonTable, TwiceAsFastInOneTestAndWithinNoiseInTheOthers) {
    const std::string table = ComparisonTable(Crafted(1, "A"), "run 1", Crafted(2, "B"), "run 2");
    const std::vector<std::string> lines = Lines(table);
    ASSERT_GE(lines.size(), 12u) << table;
    for (int k = 1; k <= 8; ++k) {
        const std::string& line = lines[2 + k];
        // rfind with position 0 can only match at the start, so this checks that the row begins
        // with the test's number and a blank.
        EXPECT_EQ(line.rfind(std::to_string(k) + " ", 0), 0u) << line;
        if (k == 4) {
            EXPECT_NE(line.find("  2.000  2.000 - 2.000"), std::string::npos) << line;
            EXPECT_NE(line.find("faster"), std::string::npos) << line;
        } else {
            EXPECT_NE(line.find("  1.000  1.000 - 1.000"), std::string::npos) << line;
            EXPECT_NE(line.find("within noise"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(lines[11].rfind("total", 0), 0u) << lines[11];
    // Both runs share size, mode, kernels, clock, version and number of tests, so no warning line
    // may appear.
    EXPECT_EQ(table.find("warning"), std::string::npos) << table;
}

// Run B differs in every setting the warnings name, and only run A carries busy conditions. The
// expected texts show A's unset mode as window.
TEST(ComparisonTable, WarnsWhereTheRunsDiffer) {
    RunRecord a = Crafted(1, "A");
    RunRecord b = Crafted(1, "B");
    b.width = 1920;
    b.height = 1080;
    b.drawingKernels = "baseline";
    b.clock = "clock_gettime";
    b.version = "0.0.2";
    b.mode = "offscreen";
    b.resized = true;
    // conditions is optional, so it must hold a value before -> can set the verdict.
    a.conditions = RunConditions{};
    a.conditions->verdict = "busy";
    const std::string table = ComparisonTable(a, "run 1", b, "run 2");
    for (const char* warning :
         {"warning: the two runs differ in screen size (640x480 and 1920x1080)",
          "warning: the two runs differ in mode (window and offscreen)",
          "warning: the two runs differ in drawing kernel set (avx2 and baseline)",
          "warning: the two runs differ in clock source (tsc and clock_gettime)",
          "warning: the two runs differ in program version (0.0.1 and 0.0.2)",
          "warning: run A's conditions were busy", "warning: run B's window changed its size"}) {
        EXPECT_NE(table.find(warning), std::string::npos) << warning << "\n" << table;
    }
}

// A record of another version may hold fewer or more tests: the tests that both runs have are
// compared, the others shown as one run's only and named in a warning.
TEST(ComparisonTable, RunsOfDifferentNumbersOfTestsCompareTheTestsBothHave) {
    // Grows a record by copying test 1 into each per-test vector, then resizes all six vectors,
    // which shrinks them when fewer tests are asked for. For 7 the loop does nothing and resize
    // drops test 8; for 9 one copy of test 1 is added.
    const auto with_tests = [](RunRecord record, std::size_t tests) {
        while (record.counts.size() < tests) {  // a further test like test 1
            record.counts.push_back(record.counts[0]);
            record.slices.push_back(record.slices[0]);
            record.sliceSeconds.push_back(record.sliceSeconds[0]);
            record.testSeconds.push_back(record.testSeconds[0]);
            record.rates.push_back(record.rates[0]);
            record.spread.push_back(record.spread[0]);
        }
        record.counts.resize(tests);
        record.slices.resize(tests);
        record.sliceSeconds.resize(tests);
        record.testSeconds.resize(tests);
        record.rates.resize(tests);
        record.spread.resize(tests);
        return record;
    };
    // The warning's wording follows the number of extra tests: a range for tests 8 to 9, a single
    // test for test 9.
    const struct {
        std::size_t testsA, testsB;
        const char* warning;
        const char* onlyIn;
    } cases[] = {
        {7, 9, "(7 and 9): tests 8 to 9 only in run B", "only in run B"},
        {9, 8, "(9 and 8): test 9 only in run A", "only in run A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        const std::string table = ComparisonTable(with_tests(Crafted(1, "A"), c.testsA), "run 1",
                                                  with_tests(Crafted(2, "B"), c.testsB), "run 2");
        const std::vector<std::string> lines = Lines(table);
        // Rows up to the smaller number of tests compare both runs. Later rows up to the larger
        // number show one run only, and the total follows the last test row.
        const std::size_t both = std::min(c.testsA, c.testsB);
        const std::size_t tests = std::max(c.testsA, c.testsB);
        // 3 + tests is the index of the total line, so that line must exist.
        ASSERT_GT(lines.size(), 3 + tests);
        for (std::size_t k = 1; k <= tests; ++k) {
            const std::string& row = lines[2 + k];
            EXPECT_EQ(row.rfind(std::to_string(k) + " ", 0), 0u) << row;
            if (k > both) {
                EXPECT_NE(row.find(c.onlyIn), std::string::npos) << row;
            } else {
                // Test 4 drew twice as fast in run B; the others alike.
                EXPECT_NE(row.find(k == 4 ? "faster" : "within noise"), std::string::npos) << row;
            }
        }
        EXPECT_EQ(lines[3 + tests].rfind("total", 0), 0u) << lines[3 + tests];
        // With different numbers of tests the totals sum over different tests, which the warning
        // states.
        EXPECT_NE(table.find("warning: the two runs differ in number of tests " +
                             std::string(c.warning) + ", so their totals do not compare"),
                  std::string::npos)
            << table;
    }
}

// Compare passes own_ as the record that arguments without a path read, and returns the exit
// status, standard output and standard error.
class CompareFiles : public testing::Test {
protected:
    std::tuple<int, std::string, std::string> Compare(std::vector<std::string> arguments) const {
        std::ostringstream out, err;
        const int status = CompareRecordedRuns(arguments, own_, out, err);
        return {status, out.str(), err.str()};
    }

    // Members initialise in declaration order, so folder_ must stay first: the three paths below
    // are taken from it.
    const TempFolder folder_{"compare_runs_test"};
    const std::string root_ = folder_.Path();
    const std::string own_ = folder_.Path("own.jsonl");
    const std::string other_ = folder_.Path("other.jsonl");
};

// own holds three runs whose test 4 is scaled by 1, 1.5 and 0.9, so own 2 has the highest total;
// other holds two runs. In the output, the first line names the first run compared and the second
// line the other.
TEST_F(CompareFiles, RunsByNumberPathAndPathWithNumber) {
    ASSERT_TRUE(AppendRecord(own_, RecordLine(Crafted(1, "own 1"))));
    ASSERT_TRUE(AppendRecord(own_, RecordLine(Crafted(1.5, "own 2"))));
    ASSERT_TRUE(AppendRecord(own_, RecordLine(Crafted(0.9, "own 3"))));
    ASSERT_TRUE(AppendRecord(other_, RecordLine(Crafted(2, "other 1"))));
    ASSERT_TRUE(AppendRecord(other_, RecordLine(Crafted(3, "other 2"))));
    // One number compares that run with own's newest, and two numbers compare both. A path alone
    // compares that record's newest with own's newest, and path:N picks run N of that record.
    const struct {
        std::vector<std::string> arguments;
        const char* a;
        const char* b;
    } cases[] = {
        // Neither: the newest against the best earlier run of the same size and mode.
        {{}, "run 2 of", "run 3 of"},
        {{"1"}, "(own 1,", "(own 3,"},
        {{"1", "2"}, "(own 1,", "(own 2,"},
        {{other_}, "(other 2,", "(own 3,"},
        {{other_ + ":1", "2"}, "(other 1,", "(own 2,"},
    };
    for (const auto& c : cases) {
        const auto [status, out, err] = Compare(c.arguments);
        EXPECT_EQ(status, 0) << err;
        const std::vector<std::string> lines = Lines(out);
        ASSERT_GE(lines.size(), 2u) << out;
        EXPECT_NE(lines[0].find(c.a), std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find(c.b), std::string::npos) << lines[1];
    }
}

// own holds a single run. Bad arguments end with status 2, a run or file that cannot be had ends
// with 1, and in both cases the message goes to standard error.
TEST_F(CompareFiles, ABadArgumentOrAFileThatCannotBeRead) {
    ASSERT_TRUE(AppendRecord(own_, RecordLine(Crafted(1, "own 1"))));
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* error;
    } cases[] = {
        {{"0"}, 2, "a run's number starts at 1"},
        {{"-x"}, 2, "not a run: '-x'"},
        {{"1", "2", "3"}, 2, "at most two runs"},
        {{"5"}, 1, "holds no run 5 (it has 1)"},
        {{root_ + "/missing.jsonl"}, 1, "cannot read the record of runs"},
        {{root_}, 1, "is a directory"},
    };
    for (const auto& c : cases) {
        const auto [status, out, err] = Compare(c.arguments);
        EXPECT_EQ(status, c.status) << c.error;
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
    }
    // One run only: nothing earlier to compare it with.
    const auto [status, out, err] = Compare({});
    // With no arguments and a single run there is nothing to compare. The status is 0, and a note
    // on standard output names the size and mode that were looked for.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "No earlier run at 640x480 (window) to compare run 1 with.\n");
}

}  // namespace
