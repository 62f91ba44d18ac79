// --compare: groups of crafted runs test by test, what makes them not comparable, the machines,
// and the arguments that name runs.
#include "stats/compare_runs.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "stats/run_stats.hpp"
#include "support/temp_folder.hpp"

namespace {

// A quiet run of eight tests at 640x480 whose slices count about 1000 per 0.1 s times the factor,
// scattered by the run's number (about 2 % between runs, as quiet runs of one build are).
RunRecord Crafted(double factor, int run, const std::string& time = "2026-12-13T10:00:00+00:00") {
    RunRecord record;
    record.Time = time;
    record.Version = "0.0.1";
    record.Revision = "abc123";
    record.Mode = "offscreen";
    record.Width = 640;
    record.Height = 480;
    record.DrawingKernels = "avx2";
    record.Clock = "tsc";
    record.Processor = "Example CPU";
    record.LogicalProcessors = 2;
    // These machine fields come back in the header as "machine: Example CPU; 1 core, 2 threads;
    // 8.0 GiB; virtualisation kvm", which the machine test looks for word for word.
    record.Machine = MachineDescription{};
    record.Machine->Processor = "Example CPU";
    record.Machine->Cores = 1;
    record.Machine->Threads = 2;
    // 8 << 30 bytes is 8 GiB, printed with one decimal as 8.0 GiB.
    record.Machine->MemoryBytes = 8LL << 30;
    record.Machine->Virtualisation = "kvm";
    record.Machine->BuildType = "Release";
    // The scatter repeats every five runs. For runs 1 to 5, (run * 7) % 5 - 2 gives 0, 2, -1, 1,
    // -2, so the scatters are 1.00, 1.02, 0.99, 1.01, 0.98. Runs 6 to 10 repeat them exactly, so
    // two groups of five consecutive runs at one factor hold the same rates.
    const double scatter = 1 + 0.01 * ((run * 7) % 5 - 2);
    for (int k = 0; k < 8; ++k) {
        std::vector<std::int32_t> counts;
        // Each test's 20 slices cycle through 1000, 1030, 1020 and 1010 before factor and scatter.
        // The cast truncates. At factor 1 and run 1, a test counts 5 x 4060 = 20300.
        for (int n = 0; n < 20; ++n)
            counts.push_back(
                static_cast<std::int32_t>((1000 + 10 * ((n * 3) % 4)) * factor * scatter));
        record.Slices.push_back(counts);
        // Every slice lasts 0.1015625 s, which the comparison prints as a median of 0.1016 s.
        record.SliceSeconds.push_back(std::vector<double>(20, 0.1015625));
        std::int32_t count = 0;
        for (std::int32_t c : counts) count += c;
        record.Counts.push_back(count);
        record.Total += count;
    }
    // With every flag set, each test's first slice is left out of its rate and seconds, as the
    // slice statistics treat a flagged test, while all 20 slices stay in the record.
    AddSliceStatistics(record, std::vector<bool>(8, true));
    record.Conditions = RunConditions{};
    record.Conditions->Verdict = "quiet";
    // These reference times of 0.0007 s and 0.00012 s are read back by the machine test as 700 us
    // and 120 us for side A.
    record.Conditions->ReferenceStart = 0.0007;
    record.Conditions->ReferenceEnd = 0.0007;
    record.Conditions->MemoryReferenceStart = 0.00012;
    return record;
}

// Numbers the runs first_run to first_run + runs - 1, and each run gets the scatter of its own
// number.
RunGroup Group(const std::string& path, double factor, int runs, int first_run = 1) {
    RunGroup group;
    group.Path = path;
    group.Chosen = "runs";
    for (int r = 0; r < runs; ++r)
        group.Runs.push_back(Grouped(first_run + r, Crafted(factor, first_run + r)));
    return group;
}

// Splits on newlines; a final newline adds no empty line, because std::getline stops at the end of
// the text.
std::vector<std::string> Lines(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The rows of the tests 1 to 8, found by their first column.
std::vector<std::string> TestRows(const std::string& text) {
    std::vector<std::string> rows;
    const std::vector<std::string> lines = Lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The header is the first line that starts with "test ". The eight lines after it are
        // taken, fewer if the text ends first, and none if no such line exists; the callers' size
        // checks catch both short cases.
        if (lines[i].rfind("test ", 0) == 0) {
            for (std::size_t k = 1; k <= 8 && i + k < lines.size(); ++k)
                rows.push_back(lines[i + k]);
            break;
        }
    }
    return rows;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(ComparisonText, TheWordComesFromWholeRuns) {
    // The faster case sets runs 1-3 against runs 4-6. Their scatters are 1.00, 1.02, 0.99 against
    // 1.01, 0.98, 1.00, which differ far less than the 25 % between the two factors.
    const struct {
        const char* Name;
        RunGroup A;
        RunGroup B;
        const char* Word;
    } cases[] = {
        // Runs 1-5 against 6-10 of one build: the runs scatter, the interval holds 1.
        {"one build against itself", Group("a", 1, 5, 1), Group("b", 1, 5, 6), "within noise"},
        {"a build 10 % slower", Group("a", 1, 5, 1), Group("b", 0.9, 5, 6), "slower"},
        {"three runs a side, 25 % faster", Group("a", 1, 3, 1), Group("b", 1.25, 3, 4), "faster"},
    };
    // Besides the word in every row, nothing in the text may say not comparable, warn, or withhold
    // the word. Both sides here are quiet, share one setting and machine, and have at least three
    // runs.
    for (const auto& c : cases) {
        const std::string text = ComparisonText(c.A, c.B);
        const std::vector<std::string> rows = TestRows(text);
        ASSERT_EQ(rows.size(), 8u) << c.Name << "\n" << text;
        for (const std::string& row : rows) EXPECT_TRUE(Has(row, c.Word)) << c.Name << ": " << row;
        EXPECT_FALSE(Has(text, "not comparable")) << c.Name << "\n" << text;
        EXPECT_FALSE(Has(text, "warning")) << c.Name << "\n" << text;
        EXPECT_FALSE(Has(text, "no word")) << c.Name << "\n" << text;
    }
}

TEST(ComparisonText, FewerThanThreeRunsASideGiveRatiosAndNoWord) {
    // One run a side: A is run 1 at factor 1, and B is run 2 at factor 2 with a scatter of 1.02.
    // Each row's ratio is therefore near 2.04, which holds "2.0".
    const std::string text = ComparisonText(Group("a", 1, 1, 1), Group("b", 2, 1, 2));
    for (const std::string& row : TestRows(text)) {
        EXPECT_TRUE(Has(row, "2.0")) << row;  // the ratio is shown
        for (const char* word : {"faster", "slower", "within noise"})
            EXPECT_FALSE(Has(row, word)) << row;
    }
    // The suggested command repeats the runs' own size, 640x480.
    EXPECT_TRUE(Has(text,
                    "no word: deciding needs at least 3 runs on each side (A has 1, B has 1); make "
                    "them with: mirdova --bench --repeat 5 --size 640x480\n"))
        << text;
}

TEST(ComparisonText, SidesThatAreNotComparableSaySoInsteadOfAWord) {
    const struct {
        const char* Name;
        std::function<void(RunGroup&, RunGroup&)> Change;
        const char* Reason;
    } cases[] = {
        {"a busy run in A",
         [](RunGroup& a, RunGroup&) {
             // A holds runs 1 to 5, so Runs[1] is run 2; the reason quotes that number and the
             // run's cause.
             a.Runs[1].Record.Conditions->Verdict = "busy";
             a.Runs[1].Record.Conditions->Causes = {"this run had the processor 14 % of its time"};
         },
         "not comparable: in A, run 2 busy: this run had the processor 14 % of its time"},
        {"an unknown verdict in B",
         [](RunGroup&, RunGroup& b) {
             // B holds runs 6 to 10, so Runs[0] is run 6. The check reads the cause only up to its
             // colon.
             b.Runs[0].Record.Conditions->Verdict = "unknown";
             b.Runs[0].Record.Conditions->Causes = {"not measured: the machine's processor time"};
         },
         "not comparable: in B, run 6 conditions unknown: not measured"},
        {"a run without its conditions",
         [](RunGroup&, RunGroup& b) { b.Runs[2].Record.Conditions.reset(); },
         "not comparable: in B, run 8 its conditions were not recorded"},
        {"screen sizes",
         [](RunGroup&, RunGroup& b) {
             // Every run of B changes, so each side stays alike within itself while the sides
             // differ. The reason gives A's size first.
             for (GroupedRun& run : b.Runs) run.Record.Width = 1920, run.Record.Height = 1080;
         },
         "not comparable: the sides differ in screen size (640x480 and 1920x1080)"},
        {"kernel sets",
         [](RunGroup&, RunGroup& b) {
             for (GroupedRun& run : b.Runs) run.Record.DrawingKernels = "baseline";
         },
         "not comparable: the sides differ in drawing kernel set (avx2 and baseline)"},
        {"modes",
         [](RunGroup& a, RunGroup&) {
             // Here only A changes, and A's mode is still named first: window, then offscreen.
             for (GroupedRun& run : a.Runs) run.Record.Mode = "window";
         },
         "not comparable: the sides differ in mode (window and offscreen)"},
        {"a group of two sizes", [](RunGroup& a, RunGroup&) { a.Runs[0].Record.Width = 800; },
         "not comparable: A mixes screen sizes (800x480, 640x480)"},
        {"a resized window", [](RunGroup& a, RunGroup&) { a.Runs[4].Record.Resized = true; },
         "not comparable: in A, run 5 its window changed its size"},
    };
    for (const auto& c : cases) {
        // B is made at factor 0.8, so a word that leaked through would be "slower". Every row must
        // carry "not comparable" instead.
        RunGroup a = Group("a", 1, 5, 1), b = Group("b", 0.8, 5, 6);
        c.Change(a, b);
        const std::string text = ComparisonText(a, b);
        EXPECT_TRUE(Has(text, c.Reason)) << c.Name << "\n" << text;
        for (const std::string& row : TestRows(text)) {
            EXPECT_TRUE(Has(row, "not comparable")) << c.Name << ": " << row;
            EXPECT_FALSE(Has(row, "slower")) << c.Name << ": " << row;
        }
    }
}

TEST(ComparisonText, BothMachinesAreNamedAndWhatMovesTheNumbersIsSaid) {
    RunGroup a = Group("a", 1, 3, 1), b = Group("b", 1, 3, 4);
    std::string text = ComparisonText(a, b);
    for (const char* part :
         {"A: 3 runs of \"a\", runs (runs 1-3, 2026-12-13T10:00:00+00:00 to ",
          "   640x480, offscreen, kernels avx2, clock tsc\n",
          "   machine: Example CPU; 1 core, 2 threads; 8.0 GiB; virtualisation kvm\n",
          "mirdova 0.0.1 (abc123, Release)", "B: 3 runs of \"b\""}) {
        EXPECT_TRUE(Has(text, part)) << part << "\n" << text;
    }
    EXPECT_FALSE(Has(text, "different machines")) << text;

    // Only B changes: its processor, its revision and its reference times. Its counts stay, so the
    // rows must still say within noise.
    for (GroupedRun& run : b.Runs) {
        run.Record.Machine->Processor = "Another CPU";
        run.Record.Revision = "def456";
        // These values of 0.0009 s and 0.0003 s, against A's 0.0007 s and 0.00012 s, are the 900
        // us and 300 us the warnings quote.
        run.Record.Conditions->ReferenceStart = 0.0009;
        run.Record.Conditions->ReferenceEnd = 0.0009;
        run.Record.Conditions->MemoryReferenceStart = 0.0003;
        // An evening's slices against the morning's.
        run.SliceSeconds = 0.109375;
    }
    // B's grouped runs now state 0.109375 s per slice against the 0.1015625 s of A's records.
    // 0.109375 / 0.1015625 = 1.077, which is the 7.7 % the time-of-day line quotes.
    text = ComparisonText(a, b);
    for (const char* part :
         {"warning: different machines: every difference includes the machine\n",
          "warning: the sides differ in program build (mirdova 0.0.1 (abc123, Release) and "
          "mirdova 0.0.1 (def456, Release))",
          "warning: the machine's own speed differs between the sides: a reference loop took 700 "
          "us in A and 900 us in B",
          "warning: the machine's own speed differs between the sides: a reference loop over "
          "memory took 120 us in A and 300 us in B",
          "time of day: the sides' slices lasted 0.1016 s and 0.1094 s (medians), so their totals "
          "differ by 7.7 % from the time of day alone; the rates, per real second, compare"}) {
        EXPECT_TRUE(Has(text, part)) << part << "\n" << text;
    }
    // Those are said, and the runs still decide.
    for (const std::string& row : TestRows(text)) EXPECT_TRUE(Has(row, "within noise")) << row;
}

// Runs the command on argument lists against records written into a temporary folder. own_ is the
// record read when an argument names no file.
class CompareFiles : public testing::Test {
protected:
    // Status, standard output and standard error come back together, so each case can check all
    // three.
    std::tuple<int, std::string, std::string> Compare(std::vector<std::string> arguments) const {
        std::ostringstream out, err;
        const int status = CompareRecordedRuns(arguments, own_, out, err);
        return {status, out.str(), err.str()};
    }

    void Append(const std::string& path, RunRecord record, const char* series = nullptr) const {
        if (series) record.Series = series;
        // ASSERT_TRUE inside a void helper returns only from Append, so a failed write ends this
        // call while the test goes on.
        ASSERT_TRUE(AppendRecord(path, RecordLine(record)));
    }

    // folder_ must stay declared first: members are built in declaration order, and the three
    // paths below call folder_.Path.
    const TempFolder folder_{"compare_runs_test"};
    const std::string root_ = folder_.Path();
    const std::string own_ = folder_.Path("own.jsonl");
    const std::string other_ = folder_.Path("other.jsonl");
};

TEST_F(CompareFiles, SidesByNumbersRangesListsSeriesAndFiles) {
    // Own: runs 1-3 of series s1, run 4 at another size, runs 5-7 of series s2 (20 % faster).
    for (int r = 1; r <= 3; ++r) Append(own_, Crafted(1, r), "s1");
    // Run 4 is 800 wide, another setting, so it never joins the quiet 640x480 runs that the
    // default sides pick from.
    RunRecord other_size = Crafted(1, 4);
    other_size.Width = 800;
    Append(own_, other_size);
    // Runs 5-7 at factor 1.2 form the newest series, s2. The other record's runs are made at
    // factor 2.
    for (int r = 5; r <= 7; ++r) Append(own_, Crafted(1.2, r), "s2");
    // Another machine's record: five quiet runs and a busy one.
    for (int r = 1; r <= 3; ++r) Append(other_, Crafted(2, r));
    // Run 4 of the other record is busy, so choosing that file alone must leave it out.
    RunRecord busy = Crafted(2, 4);
    busy.Conditions->Verdict = "busy";
    Append(other_, busy);
    for (int r = 5; r <= 6; ++r) Append(other_, Crafted(2, r));
    // The other record is faster than own series s2, so B comes out slower against it. A list such
    // as "4,5,6" is shown as the range 4-6. "1,3-4" takes in the 800-wide run 4, so A mixes sizes
    // and the sides are not comparable.
    const struct {
        std::vector<std::string> Arguments;
        const char* A;
        const char* B;
        const char* Word;
    } cases[] = {
        // Neither: the newest series against the earlier quiet runs of its setting.
        {{}, "A: 3 runs of", "B: 3 runs of", "faster"},
        {{"1-3"}, "(runs 1-3,", "the newest series, s2 (runs 5-7,", "faster"},
        {{"1,2,3", "series:s2"}, "(runs 1-3,", "series s2 (runs 5-7,", "faster"},
        {{"5-7", "1-3"}, "(runs 5-7,", "(runs 1-3,", "slower"},
        {{"1,3-4"}, "(runs 1, 3-4,", "(runs 5-7,", "not comparable"},
        // A file alone: its quiet runs of its newest setting; the busy one left out.
        {{other_},
         "its runs at 640x480, offscreen, kernels avx2 (runs 1-3, 5-6,",
         "(runs 5-7,",
         "slower"},
        {{other_ + ":1-2", "5"}, "(runs 1-2,", "(run 5,", ""},
        {{other_ + ":4,5,6", "5-7"}, "(runs 4-6,", "(runs 5-7,", "not comparable"},
    };
    for (const auto& c : cases) {
        // Tags every failure inside the loop with the case's argument list.
        SCOPED_TRACE(testing::PrintToString(c.Arguments));
        const auto [status, out, err] = Compare(c.Arguments);
        EXPECT_EQ(status, 0) << err;
        const std::vector<std::string> lines = Lines(out);
        ASSERT_GE(lines.size(), 2u) << out;
        EXPECT_TRUE(Has(out, c.A)) << out;
        EXPECT_TRUE(Has(out, c.B)) << out;
        const std::vector<std::string> rows = TestRows(out);
        ASSERT_EQ(rows.size(), 8u) << out;
        // An empty word marks the two-runs-against-one case, where the text must give its reason
        // for having no word.
        if (*c.Word != '\0') {
            EXPECT_TRUE(Has(rows[0], c.Word)) << out;
        } else {
            EXPECT_TRUE(Has(out, "no word")) << out;
        }
    }
    // The busy run of the other record is counted where it was left out.
    const auto [status, out, err] = Compare({other_});
    EXPECT_TRUE(Has(out, "(1 busy, unknown or resized runs of that setting left out)")) << out;
}

TEST_F(CompareFiles, ABadArgumentOrAFileThatCannotBeRead) {
    // The own record holds a single run, so any other number is missing from it.
    Append(own_, Crafted(1, 1));
    // Status 2 marks an argument that cannot be read as runs. Status 1 marks one that reads but
    // names a run, series or file that is not there. "1-9" reports 2 as its first missing run. The
    // 20-digit number, beyond any 64-bit integer, gets the same range message as 0.
    const struct {
        std::vector<std::string> Arguments;
        int Status;
        const char* Error;
    } cases[] = {
        {{"0"}, 2, "a run's number goes from 1 to 999999999: '0'"},
        {{"99999999999999999999"}, 2, "a run's number goes from 1 to 999999999"},
        {{"5-3"}, 2, "a range of runs goes from the lower number to the higher: '5-3'"},
        {{"1,,2"}, 2, "not a run: '1,,2'"},
        {{"-x"}, 2, "not a run: '-x'"},
        {{"series:"}, 2, "series: needs the series' name"},
        {{"1", "2", "3"}, 2, "at most two sides"},
        {{"5"}, 1, "holds no run 5 (it has 1)"},
        {{"1-9"}, 1, "holds no run 2 (it has 1)"},
        {{"series:nope"}, 1, "holds no run of the series 'nope'"},
        {{root_ + "/missing.jsonl"}, 1, "cannot read the record of runs"},
        {{root_ + "/missing.jsonl:3"}, 1, "cannot read the record of runs"},
        {{root_}, 1, "is a directory"},
    };
    for (const auto& c : cases) {
        const auto [status, out, err] = Compare(c.Arguments);
        EXPECT_EQ(status, c.Status) << c.Error;
        EXPECT_TRUE(Has(err, c.Error)) << c.Error << "\n" << err;
    }
    // One run only: nothing earlier to compare it with.
    const auto [status, out, err] = Compare({});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out,
              "No earlier quiet run at 640x480, offscreen, kernels avx2 to compare run 1 with.\n");
}

}  // namespace
