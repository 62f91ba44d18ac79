// The report page: what it keeps of a record, how it marks busy and resized runs, the whiskers,
// the totals over time, outside text made inert, and the file it writes.
#include "record/html_report.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.hpp"

namespace {

// A run of eight tests at 1024 x 768 with rates and no slices.
RunRecord RunOf(std::int32_t total, bool busy = false) {
    RunRecord record;
    record.time = "2026-01-02T03:04:05+00:00";
    record.version = "0.0.1";
    record.width = 1024;
    record.height = 768;
    record.counts = std::vector<std::int32_t>(8, total / 8);
    record.counts[0] += total % 8;
    record.total = total;
    for (int k = 0; k < 8; ++k) record.rates.push_back(total * (k + 1) / 2.0);
    record.spread = std::vector<std::optional<double>>(8, 0.01);
    RunConditions conditions;
    conditions.verdict = busy ? "busy" : "quiet";
    if (busy) conditions.causes = {"busy: other programs used 93 % of a CPU during the run"};
    record.conditions = conditions;
    return record;
}

// The same with 20 slices a test of 0.1 s each, counting 1 to 20: slice rates 10 to 200 per
// second, whose quartiles are 57.5 and 152.5. Test 3's slices draw unlike each other (no spread).
RunRecord RunWithSlices(std::int32_t total) {
    RunRecord record = RunOf(total);
    std::vector<std::int32_t> counts;
    for (int s = 1; s <= 20; ++s) counts.push_back(s);
    record.slices = std::vector<std::vector<std::int32_t>>(8, counts);
    record.sliceSeconds = std::vector<std::vector<double>>(8, std::vector<double>(20, 0.1));
    record.spread[2] = std::nullopt;
    return record;
}

std::string Page(const std::vector<RunRecord>& records) {
    ReportCollector runs;
    for (const RunRecord& record : records) runs.Add(runs.Runs() + 1, record);
    return ReportPage(runs, {"/home/u/runs.jsonl", "2026-01-02T10:00:00+00:00", 0, {}});
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(HtmlText, EscapesMarkupControlsAndDirectionMarks) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"\" onload=\"x' &amp;", "&quot; onload=&quot;x&#39; &amp;amp;"},
        {"\x1b[31mred\x1b[0m\r\n", "\\x1B[31mred\\x1B[0m\\x0D\\x0A"},
        {"abc\u202Edef\u2066", "abc\\u202Edef\\u2066"},
        {"\xff<", "\\xFF&lt;"},
        {"Ryzen™ 7 — 3.8 GHz", "Ryzen™ 7 — 3.8 GHz"},
    };
    for (const auto& c : cases) EXPECT_EQ(HtmlText(c.text), c.shown) << c.text;
}

TEST(ReportPage, OutsideTextIsInertWhereverItIsShown) {
    RunRecord record = RunWithSlices(800);
    record.time = "\"><script>alert(1)</script>";
    record.mode = "<img src=x onerror=alert(1)>";
    record.processor = "CPU \u202Eevil\x1b]0;title\x07";
    record.conditions->verdict = "busy' onmouseover='x";
    record.conditions->causes = {"</td></tr></table><script src=//x>",
                                 "\x9b"
                                 "31m"};
    MachineDescription machine;
    machine.distribution = "<style>body{display:none}</style>";
    record.machine = machine;
    record.drawingKernels = std::string(100000, '<');
    const std::string page = Page({record, RunOf(900)});

    for (const char* raw :
         {"<script", "<img", "<style>body", "\xe2\x80\xae", "\x1b", "\x07", "' onmouseover"})
        EXPECT_EQ(page.find(raw), std::string::npos) << raw;
    for (const char* shown : {"&lt;script&gt;alert(1)&lt;/script&gt;", "CPU \\u202Eevil\\x1B]0;",
                              "&lt;/td&gt;&lt;/tr&gt;", "&lt;img src=x onerror=alert(1)&gt;"})
        EXPECT_NE(page.find(shown), std::string::npos) << shown;
    // A long text is cut, so that a record cannot make the page (or the memory) huge.
    EXPECT_LT(page.size(), 60000u);
    EXPECT_NE(page.find("&lt;&lt;&lt;…"), std::string::npos);
    // The page itself forbids scripts and anything from elsewhere.
    EXPECT_NE(page.find("content=\"default-src 'none'; style-src 'unsafe-inline'\""),
              std::string::npos);
}

TEST(ReportPage, BusyAndResizedRunsAreMarked) {
    RunRecord resized = RunOf(700);
    resized.resized = true;
    resized.startWidth = 800;
    resized.startHeight = 600;
    const std::string quiet = Page({RunOf(1000), RunOf(900)});
    EXPECT_EQ(quiet.find("badge busy"), std::string::npos);
    EXPECT_EQ(quiet.find("<tr class=\"busyrow\">"), std::string::npos);

    const std::string page = Page({RunOf(1000), resized, RunOf(600, true)});
    // The newest run is busy: named so above the charts and in its row, its bar outlined, its
    // point on the totals red and larger.
    EXPECT_NE(page.find("<p>Newest: run #3 of 2026-01-02 03:04:05+00:00, total 600 <span "
                        "class=\"badge busy\">busy</span></p>"),
              std::string::npos);
    EXPECT_EQ(Occurrences(page, "<tr class=\"busyrow\">"), 1u);
    EXPECT_EQ(Occurrences(page, "fill=\"#2563eb\" stroke=\"#dc2626\""), 8u);
    EXPECT_NE(page.find("r=\"5\" fill=\"#dc2626\"><title>run #3: 600, busy</title>"),
              std::string::npos);
    // The resized run: a square on the totals, a badge with its size at START; never the best.
    EXPECT_NE(page.find("fill=\"#7c3aed\"><title>run #2: 700, resized</title>"), std::string::npos);
    EXPECT_NE(page.find("<span class=\"badge resized\">resized</span> <small>from 800 × 600"),
              std::string::npos);
    EXPECT_NE(page.find("<p>Best: run #1 of"), std::string::npos);
}

TEST(ReportPage, WhiskersShowTheSlicesInterquartileRangeWhereThereAreSlices) {
    ReportCollector runs;
    runs.Add(1, RunWithSlices(800));
    const ReportRun& kept = runs.Groups().at(0).newest.back();
    ASSERT_EQ(kept.whiskers.size(), 8u);
    ASSERT_TRUE(kept.whiskers[0].has_value());
    EXPECT_DOUBLE_EQ(kept.whiskers[0]->low, 57.5);
    EXPECT_DOUBLE_EQ(kept.whiskers[0]->high, 152.5);
    EXPECT_FALSE(kept.whiskers[2].has_value());  // slices that draw unlike each other
    EXPECT_TRUE(kept.record.slices.empty());     // the slices themselves are not kept

    // The newest run has slices, the best (an earlier one) none: a whisker on each newest bar
    // but test 3's, none on the best's bars.
    EXPECT_EQ(Occurrences(Page({RunOf(5000), RunWithSlices(800)}), "class=\"whisker\""), 7u);
    EXPECT_EQ(Occurrences(Page({RunOf(5000), RunOf(800)}), "class=\"whisker\""), 0u);
    // Fewer than four slices give no whisker.
    RunRecord few = RunWithSlices(800);
    for (auto& slices : few.slices) slices.resize(3);
    EXPECT_EQ(Occurrences(Page({few}), "class=\"whisker\""), 0u);
}

TEST(ReportPage, TotalsOverTimeFollowTheRecordsOrderAndScale) {
    // Totals 100, 200 and 50: the highest at the plot's top (16), 0 at its bottom (200).
    const std::string page = Page({RunOf(100), RunOf(200), RunOf(50)});
    EXPECT_NE(page.find("points=\"90.0,108.0 532.5,16.0 975.0,154.0 \""), std::string::npos);
    EXPECT_NE(page.find(">run #1</text>"), std::string::npos);
    EXPECT_NE(page.find(">run #3</text>"), std::string::npos);
    // The best ringed amber, the newest blue.
    EXPECT_NE(page.find("cx=\"532.5\" cy=\"16.0\" r=\"9\" fill=\"none\" stroke=\"#f59e0b\""),
              std::string::npos);
    EXPECT_NE(page.find("cx=\"975.0\" cy=\"154.0\" r=\"9\" fill=\"none\" stroke=\"#2563eb\""),
              std::string::npos);
}

TEST(ReportCollector, KeepsPerScreenAndModeTheNewestRunsTheBestAndTheTotals) {
    ReportCollector runs;
    long number = 0;
    for (int i = 0; i < 120; ++i) runs.Add(++number, RunOf(i == 30 ? 99999 : 1000 + i));
    RunRecord offscreen = RunOf(5);
    offscreen.mode = "offscreen";
    runs.Add(++number, offscreen);
    for (std::int32_t w = 1; w <= 20; ++w) {
        RunRecord other = RunOf(5);
        other.width = w;
        runs.Add(++number, other);
    }
    ASSERT_EQ(runs.Groups().size(), ReportGroups);
    EXPECT_EQ(runs.Runs(), 141);
    EXPECT_EQ(runs.RunsLeftOut(), 141 - 120 - 1 - static_cast<long>(ReportGroups - 2));
    const ReportGroup& window = runs.Groups()[0];
    EXPECT_EQ(window.runs, 120);
    ASSERT_EQ(window.newest.size(), ReportRunsPerGroup);
    EXPECT_EQ(window.newest.front().number, 71);
    EXPECT_EQ(window.newest.back().number, 120);
    ASSERT_TRUE(window.best.has_value());
    EXPECT_EQ(window.best->number, 31);
    EXPECT_EQ(window.totals.size(), 120u);
    EXPECT_EQ(runs.Groups()[1].mode, "offscreen");

    // A run of a record made to be huge keeps a few tests and short texts, in memory of their
    // size: a record's 50 runs of 64 KiB lines would otherwise hold megabytes.
    RunRecord huge = RunOf(5);
    huge.counts.assign(30000, 1);
    huge.rates.assign(30000, 1.0);
    huge.processor = std::string(14000, '<');
    ReportCollector one;
    one.Add(1, huge);
    const RunRecord& kept = one.Groups().at(0).newest.back().record;
    EXPECT_EQ(kept.counts.size(), ReportTests);
    EXPECT_EQ(kept.rates.size(), ReportTests);
    EXPECT_EQ(kept.processor, std::string(ReportTextBytes, '<') + "…");
    EXPECT_LT(kept.processor->capacity(), 1000u);

    const std::string page = ReportPage(runs, {"r", "t", 2, {}});
    EXPECT_NE(page.find("120 runs; the rates and the table show the newest 50."),
              std::string::npos);
    EXPECT_NE(page.find("2 damaged line(s)"), std::string::npos);
    EXPECT_NE(page.find("run(s) at further screen sizes or modes left out"), std::string::npos);
}

class WriteReportTest : public testing::Test {
protected:
    int Write(const std::optional<std::string>& record, const std::optional<std::string>& page) {
        std::ostringstream out, err;
        const int status = WriteReport(record, page, {"lines", "<b>"}, out, err);
        out_ = out.str();
        err_ = err.str();
        return status;
    }

    const TempFolder folder_{"html_report_test"};
    const std::string root_ = folder_.Path();
    std::string out_;
    std::string err_;
};

TEST_F(WriteReportTest, WritesThePageFromARecordAndPrintsItsPath) {
    const std::string record = root_ + "/runs.jsonl";
    std::ofstream(record) << RecordLine(RunOf(100)) << "{damaged\n" << RecordLine(RunOf(200, true));
    const std::string page = root_ + "/page.html";
    EXPECT_EQ(Write(record, page), 0);
    EXPECT_EQ(out_, page + "\n");
    EXPECT_NE(err_.find("line 2 skipped"), std::string::npos) << err_;
    std::ifstream in(page);
    const std::string html((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(html.find("2 runs from"), std::string::npos);
    EXPECT_NE(html.find("1 damaged line(s)"), std::string::npos);
    // The charts title the tests by the names given, escaped, and a test past them by its number.
    for (const char* title : {">1 lines</text>", ">2 &lt;b&gt;</text>", ">3 test 3</text>"})
        EXPECT_NE(html.find(title), std::string::npos) << title;
}

TEST_F(WriteReportTest, TheDefaultPageSitsBesideTheUsersRecord) {
    const char* saved = std::getenv("XDG_STATE_HOME");
    const std::string before = saved ? saved : "";
    setenv("XDG_STATE_HOME", (root_ + "/state").c_str(), 1);
    // No record yet: a page that says so, in the folders made for it.
    const int status = Write(std::nullopt, std::nullopt);
    saved ? setenv("XDG_STATE_HOME", before.c_str(), 1) : unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(status, 0) << err_;
    EXPECT_EQ(out_, root_ + "/state/mirdova/report.html\n");
    struct stat info {};
    EXPECT_EQ(stat((root_ + "/state/mirdova/report.html").c_str(), &info), 0);
}

TEST_F(WriteReportTest, ARecordThatCannotBeReadOrAPageThatCannotBeWrittenFails) {
    const struct {
        std::string record;
        std::string page;
        std::string error;
    } cases[] = {
        {root_ + "/none.jsonl", root_ + "/p.html", "cannot read the record of runs"},
        {root_, root_ + "/p.html", "cannot read the record of runs"},
        {"", root_ + "/no/such/folder/p.html", "cannot write the report"},
        {"", root_, "cannot write the report"},
        {"", "/dev/full", "cannot write the report \"/dev/full\": No space left on device"},
    };
    const std::string record = root_ + "/runs.jsonl";
    std::ofstream(record) << RecordLine(RunOf(100));
    for (const auto& c : cases) {
        EXPECT_EQ(Write(c.record.empty() ? record : c.record, c.page), 1) << c.page;
        EXPECT_EQ(out_, "");
        EXPECT_EQ(err_.rfind("mirdova: " + c.error, 0), 0u) << err_;
    }
}

}  // namespace
