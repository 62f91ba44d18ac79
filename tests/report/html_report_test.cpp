// The report page: what it keeps of a record, how it marks busy and resized runs, the bars and
// whiskers of whole runs, records side by side, the totals over time, outside text made inert, and
// the file it writes.
#include "report/html_report.hpp"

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
    record.Time = "2026-01-02T03:04:05+00:00";
    record.Version = "0.0.1";
    record.Width = 1024;
    record.Height = 768;
    record.Counts = std::vector<std::int32_t>(8, total / 8);
    record.Counts[0] += total % 8;
    record.Total = total;
    for (int k = 0; k < 8; ++k) record.Rates.push_back(total * (k + 1) / 2.0);
    record.Spread = std::vector<std::optional<double>>(8, 0.01);
    RunConditions conditions;
    conditions.Verdict = busy ? "busy" : "quiet";
    if (busy) conditions.Causes = {"busy: other programs used 93 % of a CPU during the run"};
    record.Conditions = conditions;
    return record;
}

// The same with 20 slices a test of 0.1 s each, each counting a tenth of its rate.
RunRecord RunWithSlices(std::int32_t total) {
    RunRecord record = RunOf(total);
    record.Slices.clear();
    record.SliceSeconds.clear();
    for (int k = 0; k < 8; ++k) {
        record.Slices.push_back(
            std::vector<std::int32_t>(20, static_cast<std::int32_t>(*record.Rates[k] / 10)));
        record.SliceSeconds.push_back(std::vector<double>(20, 0.1));
    }
    return record;
}

// A run whose every test has the rate given.
RunRecord RunAtRate(double rate, bool busy = false) {
    RunRecord record = RunOf(800, busy);
    record.Rates = std::vector<std::optional<double>>(8, rate);
    return record;
}

ReportRecord RecordOf(const std::string& path, const std::vector<RunRecord>& runs) {
    ReportRecord record;
    record.Path = path;
    for (const RunRecord& run : runs) record.Runs.Add(record.Runs.Runs() + 1, run);
    return record;
}

std::string Page(const std::vector<RunRecord>& records) {
    return ReportPage({RecordOf("/home/u/runs.jsonl", records)}, {"2026-01-02T10:00:00+00:00", {}});
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(HtmlText, EscapesMarkupControlsAndDirectionMarks) {
    const struct {
        std::string Text;
        std::string Shown;
    } cases[] = {
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"\" onload=\"x' &amp;", "&quot; onload=&quot;x&#39; &amp;amp;"},
        {"\x1b[31mred\x1b[0m\r\n", "\\x1B[31mred\\x1B[0m\\x0D\\x0A"},
        {"abc\u202Edef\u2066", "abc\\u202Edef\\u2066"},
        {"\xff<", "\\xFF&lt;"},
        {"Ryzen™ 7 — 3.8 GHz", "Ryzen™ 7 — 3.8 GHz"},
    };
    for (const auto& c : cases) EXPECT_EQ(HtmlText(c.Text), c.Shown) << c.Text;
}

TEST(ReportPage, OutsideTextIsInertWhereverItIsShown) {
    RunRecord record = RunWithSlices(800);
    record.Time = "\"><script>alert(1)</script>";
    record.Mode = "<img src=x onerror=alert(1)>";
    record.Processor = "CPU \u202Eevil\x1b]0;title\x07";
    record.Conditions->Verdict = "busy' onmouseover='x";
    record.Conditions->Causes = {"</td></tr></table><script src=//x>",
                                 "\x9b"
                                 "31m"};
    MachineDescription machine;
    machine.Distribution = "<style>body{display:none}</style>";
    record.Machine = machine;
    record.DrawingKernels = std::string(100000, '<');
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
    resized.Resized = true;
    resized.StartWidth = 800;
    resized.StartHeight = 600;
    const std::string quiet = Page({RunOf(1000), RunOf(900)});
    EXPECT_EQ(quiet.find("badge busy"), std::string::npos);
    EXPECT_EQ(quiet.find("<tr class=\"busyrow\">"), std::string::npos);

    const std::string page = Page({RunOf(1000), resized, RunOf(600, true)});
    // The newest run is busy: named so above the charts and in its row, its point on the totals
    // red and larger.
    EXPECT_NE(page.find("newest run #3 of 2026-01-02 03:04:05+00:00, total 600 <span "
                        "class=\"badge busy\">busy</span>"),
              std::string::npos)
        << page;
    EXPECT_EQ(Occurrences(page, "<tr class=\"busyrow\">"), 1u);
    EXPECT_NE(page.find("r=\"4.5\" fill=\"#dc2626\"><title>run #3: 600, busy or unknown</title>"),
              std::string::npos);
    // The resized run: a square on the totals, a badge with its size at START; never the best.
    EXPECT_NE(page.find("fill=\"#7c3aed\"><title>run #2: 700, resized</title>"), std::string::npos);
    EXPECT_NE(page.find("<span class=\"badge resized\">resized</span> <small>from 800 × 600"),
              std::string::npos);
    EXPECT_NE(page.find("; best run #1 of"), std::string::npos);
    // Only the one quiet run of the three is charted.
    EXPECT_NE(page.find("3 runs, 1 quiet"), std::string::npos);
    EXPECT_EQ(Occurrences(page, "<title>A: median"), 8u);
}

TEST(ReportPage, TheBarIsTheMedianOfWholeRunsAndTheWhiskerTheirRange) {
    // Quiet runs at 100, 400 and 200 per second, and a busy one at 1000 that is not charted: a
    // bar to the median 200, a whisker from 100 to 400, a tick at each of the three; each test's
    // scale runs to 105 % of its highest run, 420.
    const std::string page =
        Page({RunAtRate(100), RunAtRate(400), RunAtRate(1000, true), RunAtRate(200)});
    EXPECT_EQ(Occurrences(page, "<title>A: median 200/s of 3 runs, from 100/s to 400/s</title>"),
              8u)
        << page;
    // The track runs from 8 to 372: the bar is 200 / 420 of its 364 units.
    EXPECT_NE(page.find("width=\"173.3\" height=\"16\" fill=\"#2563eb\""), std::string::npos);
    // The whisker from 100 to 400: at 8 + 364 * 100 / 420 and 8 + 364 * 400 / 420.
    EXPECT_NE(page.find("class=\"whisker\" d=\"M94.7 32H354.7"), std::string::npos) << page;
    EXPECT_EQ(Occurrences(page, "opacity=\"0.5\""), 3u * 8);
    // The axis carries numbers: 0, half the scale and the scale.
    for (const char* label : {">0</text>", ">210</text>", ">420</text>"})
        EXPECT_NE(page.find(label), std::string::npos) << label;
    // One quiet run: a bar and its tick, no whisker; none: said in the track.
    EXPECT_EQ(Occurrences(Page({RunAtRate(100)}), "class=\"whisker\""), 0u);
    EXPECT_EQ(Occurrences(Page({RunAtRate(100, true)}), ">no quiet run</text>"), 8u);
    // A run's rates come from its measured slices where it has them (test 1's first slice out).
    RunRecord sliced = RunWithSlices(800);
    sliced.Slices[0][0] = 0;
    ReportCollector runs;
    runs.Add(1, sliced);
    const ReportRun& kept = runs.Groups().at(0).Newest.back();
    EXPECT_DOUBLE_EQ(*kept.Rates[0], 400);
    EXPECT_TRUE(kept.Record.Slices.empty());  // the slices themselves are not kept
}

TEST(ReportPage, RecordsOfTwoMachinesSideBySide) {
    std::vector<RunRecord> a, b;
    for (const double rate : {1000.0, 1020.0, 985.0, 1010.0, 990.0}) {
        a.push_back(RunAtRate(rate));
        b.push_back(RunAtRate(rate * 0.9));
    }
    for (RunRecord& run : b) run.Processor = "Another CPU";
    const std::string page =
        ReportPage({RecordOf("a.jsonl", a), RecordOf("b.jsonl", b)}, {"made", {"lines"}});
    EXPECT_NE(page.find("10 runs from 2 records"), std::string::npos);
    // Each record's bar in its colour, and B against A test by test with the word.
    EXPECT_EQ(Occurrences(page, "fill=\"#2563eb\"><title>A: median"), 8u);
    EXPECT_EQ(Occurrences(page, "fill=\"#d97706\"><title>B: median"), 8u);
    EXPECT_NE(page.find("<h3>B against A</h3><p class=\"sub\">Different machines or builds"),
              std::string::npos);
    EXPECT_NE(page.find("<tr><td>1 lines</td><td class=\"n\">0.900</td>"), std::string::npos);
    EXPECT_EQ(Occurrences(page, "</td><td>slower</td></tr>"), 8u);

    // One run of B: its ratios, and no word.
    const std::string few =
        ReportPage({RecordOf("a.jsonl", a), RecordOf("b.jsonl", {b[0]})}, {"made", {}});
    EXPECT_EQ(Occurrences(few, "</td><td>no word</td></tr>"), 8u);
    EXPECT_NE(few.find("<code>mirdova --bench --repeat 5</code>"), std::string::npos);
    // A record without runs at a setting shows none there.
    RunRecord elsewhere = RunAtRate(500);
    elsewhere.Width = 640;
    const std::string apart =
        ReportPage({RecordOf("a.jsonl", a), RecordOf("b.jsonl", {elsewhere})}, {"made", {}});
    EXPECT_EQ(Occurrences(apart, "no run at this setting in"), 2u);
    EXPECT_EQ(apart.find("against A"), std::string::npos);
}

TEST(ReportPage, TotalsOverTimeFollowTheRecordsOrderAndScale) {
    // Totals 100, 200 and 50: the highest at the plot's top (12), 0 at its bottom (164), the runs
    // from 56 to 466.
    const std::string page = Page({RunOf(100), RunOf(200), RunOf(50)});
    EXPECT_NE(page.find("points=\"56.0,88.0 261.0,12.0 466.0,126.0 \""), std::string::npos) << page;
    EXPECT_NE(page.find(">run #1</text>"), std::string::npos);
    EXPECT_NE(page.find(">run #3</text>"), std::string::npos);
    // The best ringed amber, the newest in the record's colour.
    EXPECT_NE(page.find("cx=\"261.0\" cy=\"12.0\" r=\"8\" fill=\"none\" stroke=\"#f59e0b\""),
              std::string::npos);
    EXPECT_NE(page.find("cx=\"466.0\" cy=\"126.0\" r=\"8\" fill=\"none\" stroke=\"#2563eb\""),
              std::string::npos);
}

TEST(ReportCollector, KeepsPerSettingTheNewestRunsTheQuietOnesTheBestAndTheTotals) {
    ReportCollector runs;
    long number = 0;
    for (int i = 0; i < 120; ++i) runs.Add(++number, RunOf(i == 30 ? 99999 : 1000 + i, i % 2 == 1));
    RunRecord offscreen = RunOf(5);
    offscreen.Mode = "offscreen";
    runs.Add(++number, offscreen);
    RunRecord baseline = RunOf(5);
    baseline.DrawingKernels = "baseline";
    runs.Add(++number, baseline);
    for (std::int32_t w = 1; w <= 20; ++w) {
        RunRecord other = RunOf(5);
        other.Width = w;
        runs.Add(++number, other);
    }
    ASSERT_EQ(runs.Groups().size(), ReportGroups);
    EXPECT_EQ(runs.Runs(), 142);
    EXPECT_EQ(runs.RunsLeftOut(), 142 - 120 - 2 - static_cast<long>(ReportGroups - 3));
    const ReportGroup& window = runs.Groups()[0];
    EXPECT_EQ(window.Runs, 120);
    ASSERT_EQ(window.Newest.size(), ReportRunsPerGroup);
    EXPECT_EQ(window.Newest.front().Number, 71);
    EXPECT_EQ(window.Newest.back().Number, 120);
    // The even runs were quiet: the newest 50 of their 60.
    EXPECT_EQ(window.QuietRuns, 60);
    ASSERT_EQ(window.Quiet.size(), ReportRunsPerGroup);
    EXPECT_EQ(window.Quiet.front().Number, 21);
    ASSERT_TRUE(window.Best.has_value());
    EXPECT_EQ(window.Best->Number, 31);
    EXPECT_EQ(window.Totals.size(), 120u);
    EXPECT_EQ(runs.Groups()[1].Mode, "offscreen");
    EXPECT_EQ(runs.Groups()[2].Kernels, "baseline");

    // A run of a record made to be huge keeps a few tests and short texts, in memory of their
    // size: a record's 50 runs of 64 KiB lines would otherwise hold megabytes.
    RunRecord huge = RunOf(5);
    huge.Counts.assign(30000, 1);
    huge.Rates.assign(30000, 1.0);
    huge.Processor = std::string(14000, '<');
    ReportCollector one;
    one.Add(1, huge);
    const ReportRun& kept = one.Groups().at(0).Newest.back();
    EXPECT_EQ(kept.Record.Counts.size(), ReportTests);
    EXPECT_EQ(kept.Rates.size(), ReportTests);
    EXPECT_EQ(kept.Record.Processor, std::string(ReportTextBytes, '<') + "…");
    EXPECT_LT(kept.Record.Processor->capacity(), 1000u);

    ReportRecord record;
    record.Path = "r";
    record.DamagedLines = 2;
    record.Runs = runs;
    const std::string page = ReportPage({record}, {"t", {}});
    EXPECT_NE(page.find("120 runs, 60 quiet (the newest 50 charted)"), std::string::npos);
    EXPECT_NE(page.find("2 damaged line(s)"), std::string::npos);
    EXPECT_NE(page.find("run(s) at further settings left out"), std::string::npos);
}

class WriteReportTest : public testing::Test {
protected:
    int Write(const std::vector<std::string>& records, const std::optional<std::string>& page) {
        std::ostringstream out, err;
        const int status = WriteReport(records, page, {"lines", "<b>"}, out, err);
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
    const std::string other = root_ + "/other.jsonl";
    std::ofstream(other) << RecordLine(RunOf(300));
    const std::string page = root_ + "/page.html";
    EXPECT_EQ(Write({record, other}, page), 0);
    EXPECT_EQ(out_, page + "\n");
    EXPECT_NE(err_.find("line 2 skipped"), std::string::npos) << err_;
    std::ifstream in(page);
    const std::string html((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(html.find("3 runs from 2 records"), std::string::npos);
    EXPECT_NE(html.find("2 runs, 1 damaged line(s) skipped"), std::string::npos);
    EXPECT_NE(html.find("other.jsonl</code>: 1 run"), std::string::npos);
    // The charts title the tests by the names given, escaped, and a test past them by its number.
    for (const char* title : {">1 lines</text>", ">2 &lt;b&gt;</text>", ">3 test 3</text>"})
        EXPECT_NE(html.find(title), std::string::npos) << title;
}

TEST_F(WriteReportTest, TheDefaultPageSitsBesideTheUsersRecord) {
    const char* saved = std::getenv("XDG_STATE_HOME");
    const std::string before = saved ? saved : "";
    setenv("XDG_STATE_HOME", (root_ + "/state").c_str(), 1);
    // No record yet: a page that says so, in the folders made for it.
    const int status = Write({}, std::nullopt);
    saved ? setenv("XDG_STATE_HOME", before.c_str(), 1) : unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(status, 0) << err_;
    EXPECT_EQ(out_, root_ + "/state/mirdova/report.html\n");
    struct stat info {};
    EXPECT_EQ(stat((root_ + "/state/mirdova/report.html").c_str(), &info), 0);
}

TEST_F(WriteReportTest, ARecordThatCannotBeReadOrAPageThatCannotBeWrittenFails) {
    const struct {
        std::string Record;
        std::string Page;
        std::string Error;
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
        EXPECT_EQ(Write({record, c.Record.empty() ? record : c.Record}, c.Page), 1) << c.Page;
        EXPECT_EQ(out_, "");
        EXPECT_EQ(err_.rfind("mirdova: " + c.Error, 0), 0u) << err_;
    }
}

}  // namespace
