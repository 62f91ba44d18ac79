// The table of measuring tests drives the run: a copy of it with a ninth test runs the ninth test
// through the states, the counters, the panel and the record of the run.
#include "measure/measuring_tests.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/frm_main.hpp"
#include "assets/art/picture_layout.hpp"
#include "record/run_record.hpp"
#include "stats/run_stats.hpp"
#include "support/fake_services.hpp"
#include "support/picture_checks.hpp"

namespace {

// The program's tests and a ninth that draws boxes again, counted under its own state.
std::array<frmMain::MeasuringTest, frmMain::TestCount + 1> NineTests() {
    std::array<frmMain::MeasuringTest, frmMain::TestCount + 1> tests{};
    std::copy(std::begin(frmMain::MeasuringTests), std::end(frmMain::MeasuringTests),
              tests.begin());
    tests.back() = {TestState(static_cast<std::int32_t>(frmMain::TestCount) + 1),
                    "boxes again",
                    &frmMain::TestBoxes,
                    nullptr,
                    nullptr,
                    true};
    return tests;
}

void AddFrames(FakeServices& fake) {
    for (int n = 1; n <= frmMain::SlicesPerTest; ++n) {
        const std::string digits = std::to_string(n);
        fake.AddFile(fake.AppFolder, "anim" + std::string(3 - digits.size(), '0') + digits + ".bmp",
                     Picture(pictures::FrameUsedWidth, pictures::FrameUsedHeight, 0x102030));
    }
}

// The window walks the program's table: each test's state finds its row, a run goes from one
// test to the next in the table's order and from the last to its end; other states have no test.
TEST(MeasuringTests, TheWindowWalksTheProgramsTable) {
    FakeServices fake;
    const frmMain window(fake, 16, 8);
    EXPECT_EQ(window.Tests.data(), frmMain::MeasuringTests);
    const std::size_t count = window.Tests.size();
    for (std::size_t k = 0; k < count; ++k) {
        const RunState state = frmMain::MeasuringTests[k].State;
        ASSERT_NE(window.TestOfState(state), nullptr) << k;
        EXPECT_EQ(window.TestOfState(state)->Slice, frmMain::MeasuringTests[k].Slice) << k;
        EXPECT_EQ(window.NextState(state),
                  k + 1 < count ? frmMain::MeasuringTests[k + 1].State : RunState::RunFinished)
            << k;
    }
    EXPECT_EQ(window.TestOfState(RunState::Menu), nullptr);
    EXPECT_EQ(window.TestOfState(TestState(static_cast<int>(count) + 1)), nullptr);
    EXPECT_EQ(window.TestOfState(RunState::RunFinished), nullptr);
    EXPECT_EQ(ProgramTestNames().size(), count);
}

// A programmer's error: the window stops the program, naming it, where assertions are on.
TEST(MeasuringTests, ATableOutOfTheOrderOfItsStatesOrPastTheCountersStopsTheProgram) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are off in this build";
#endif
    FakeServices fake;
    std::array<frmMain::MeasuringTest, frmMain::TestCount + 1> tests = NineTests();
    // A gap: the state after the table's own would have no test.
    tests.back().State = TestState(static_cast<std::int32_t>(frmMain::TestCount) + 2);
    EXPECT_DEATH(frmMain(fake, 16, 8, tests), "in the order of their states");
    std::vector<frmMain::MeasuringTest> many;
    for (std::size_t k = 1; k <= frmMain::MaxTests + 1; ++k) {
        many.push_back(tests[0]);
        many.back().State = TestState(static_cast<std::int32_t>(k));
    }
    EXPECT_DEATH(frmMain(fake, 16, 8, many), "1 to MaxTests tests");
    many.pop_back();
    frmMain most(fake, 16, 8, many);
    EXPECT_EQ(most.Tests.size(), frmMain::MaxTests);
    EXPECT_DEATH(frmMain(fake, 16, 8, std::span<const frmMain::MeasuringTest>()),
                 "1 to MaxTests tests");
}

// A whole run of one test more than the program has, on a scripted clock: START, 20 slices a test,
// the end of the run, and the record of it.
TEST(MeasuringTests, ANinthTestInACopyOfTheTableRunsThroughTheWholeRun) {
    const auto tests = NineTests();
    const auto more = static_cast<std::int32_t>(tests.size());  // the program's tests and one
    const std::int32_t total = 60 * more;
    FakeServices fake;
    fake.Settings[FakeServices::SettingKey("MIRDOVA", "HIGHSCORE", "0")] = "1000";
    AddFrames(fake);
    fake.ClockNow = 64.0;
    fake.ClockStep = 0.03125;
    frmMain window(fake, 200, 220, tests);
    window.StartUp();
    window.OpCount.fill(5);
    window.SliceCount.fill(5);
    window.BeginRun();
    ASSERT_EQ(window.State, RunState::HorizontalLines);
    // Each slice counts three readings (+1/32 to +3/32 after the one that set its deadline) and
    // the fourth ends it.
    window.MainLoop.Deadline = 64.09375f;

    std::vector<RunState> states;
    while (window.State != RunState::Menu && states.size() < 25 * tests.size()) {
        states.push_back(window.State);
        window.RunPass();
    }

    std::vector<RunState> expected;
    for (std::int32_t k = 1; k <= more; ++k) expected.insert(expected.end(), 20, TestState(k));
    expected.push_back(RunState::RunFinished);
    EXPECT_EQ(states, expected);
    for (std::size_t k = 1; k <= tests.size(); ++k) {
        EXPECT_EQ(window.OpCount[k], 60) << k;
        EXPECT_EQ(window.SliceCount[k], 20) << k;
    }
    for (std::size_t k = tests.size() + 1; k < frmMain::CounterSlots; ++k) {
        EXPECT_EQ(window.OpCount[k], 0) << k;
        EXPECT_EQ(window.SliceCount[k], 0) << k;
    }
    EXPECT_EQ(window.OpCount[0], 5);  // no test's
    ASSERT_EQ(fake.Messages.size(), 1u);
    EXPECT_EQ(fake.Messages[0].Text, "Total Score:" + std::to_string(total));
    EXPECT_EQ(window.HighScore, total);

    // What goes to the record: every test's counts and slices, which the record's line keeps.
    ASSERT_EQ(fake.Runs.size(), 1u);
    const RunResult& run = fake.Runs[0];
    const std::size_t last = tests.size() - 1;
    EXPECT_EQ(run.Counts, std::vector<std::int32_t>(tests.size(), 60));
    EXPECT_EQ(run.Total, total);
    ASSERT_EQ(run.SliceCounts.size(), tests.size());
    EXPECT_EQ(run.SliceCounts[last], std::vector<std::int32_t>(20, 3));
    EXPECT_EQ(run.SliceSeconds[last], std::vector<double>(20, 0.125));
    ASSERT_EQ(run.SlicesAlike.size(), tests.size());
    EXPECT_FALSE(run.SlicesAlike[StateCode(RunState::Points) - 1]);
    EXPECT_TRUE(run.SlicesAlike[last]);
    RunRecord record;
    record.Counts = run.Counts;
    record.Total = run.Total;
    record.Width = run.Width;
    record.Height = run.Height;
    record.Slices = run.SliceCounts;
    record.SliceSeconds = run.SliceSeconds;
    AddSliceStatistics(record, run.SlicesAlike);
    const std::string line = RecordLine(record);
    std::string counts = "\"counts\":[60";
    for (std::size_t k = 1; k < tests.size(); ++k) counts += ",60";
    EXPECT_NE(line.find(counts + "],\"total\":" + std::to_string(total)), std::string::npos)
        << line;
    std::string why;
    const std::optional<RunRecord> back = ParseRecordLine(line.substr(0, line.size() - 1), why);
    ASSERT_TRUE(back.has_value()) << why;
    EXPECT_EQ(back->Slices, record.Slices);
    ASSERT_EQ(back->Rates.size(), tests.size());
    EXPECT_DOUBLE_EQ(*back->Rates[last], 60 / 2.5);
}

// The panel has a row for each test of the run's table: test 9's bar, under test 8's, is drawn
// only where the table has a ninth test, and its count is in the total.
TEST(MeasuringTests, ThePanelHasARowForEachTestOfTheTable) {
    const auto nine = NineTests();
    constexpr Pixel Black = colours::Black.ToPixel();
    constexpr Pixel White = colours::White.ToPixel();
    const struct {
        std::span<const frmMain::MeasuringTest> Tests;
        Pixel AtRowNine;  // on test 9's bar: 50000 operations end it at x = 110, y 132 to 138
        std::int32_t Total;
    } cases[] = {{frmMain::MeasuringTests, Black, 8000}, {nine, White, 58000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Tests.size());
        FakeServices fake;
        frmMain window(fake, 300, 300, c.Tests);
        for (std::size_t k = 1; k <= 8; ++k) window.OpCount[k] = 1000;
        window.OpCount[9] = 50000;
        window.DrawResultsPanel();
        EXPECT_EQ(window.Image().At(85, 135), c.AtRowNine);
        EXPECT_EQ(window.Image().At(85, 145), Black);  // no tenth row
        EXPECT_EQ(window.MainLoop.Total, c.Total);
    }
}

}  // namespace
