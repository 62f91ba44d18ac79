// Start-up and the main loop: the start delay, the menu wait and its deadline, the dispatch of
// the run states, and a whole run from START back to the menu.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/frm_main.hpp"
#include "assets/art/picture_layout.hpp"
#include "measure/measuring_tests.hpp"
#include "support/fake_services.hpp"
#include "support/picture_checks.hpp"

namespace {

constexpr Pixel TitleBar = colours::Navy.ToPixel();  // the panel's, COLOR_ACTIVECAPTION

bool RectsAreZero(const frmMain& window) {
    for (const MenuItemRect& rect : window.MenuRects) {
        if (rect.Top != 0 || rect.Left != 0 || rect.Right != 0 || rect.Bottom != 0) return false;
    }
    return true;
}

TEST(StartUp, ShowsTheWindowAndSetsTheFirstDeadlineTheHoverAndTheHighScore) {
    FakeServices fake;
    fake.Settings[FakeServices::SettingKey("MIRDOVA", "HIGHSCORE", "0")] = "42";
    fake.ClockNow = 100.0;
    frmMain window(fake, 400, 400);
    window.MainLoop.Total = 5;

    window.StartUp();

    EXPECT_EQ(fake.Shows, 1);
    EXPECT_EQ(window.HoverItem, -1);
    // 100.1 to the nearest multiple of 2^-17: 13120307 / 2^17.
    EXPECT_EQ(window.MainLoop.Deadline, 100.0999984741210937500f);
    EXPECT_EQ(window.HighScore, 42);
    EXPECT_EQ(window.MainLoop.Total, 0);
    EXPECT_EQ(window.State, RunState::Menu);
    EXPECT_EQ(fake.Presents, 0);
}

TEST(MainLoop, FirstMenuFrameComesOnlyAfterTheStartDelay) {
    FakeServices fake;
    fake.ClockNow = 100.0;
    fake.ClockStep = 0.03125;
    frmMain window(fake, 400, 400);
    window.StartUp();  // reading 100: deadline 100.1 at single precision
    bool drawn_early = false;
    fake.OnPump = [&](int) { drawn_early = drawn_early || !RectsAreZero(window) || fake.Presents; };

    window.RunPass();

    EXPECT_FALSE(drawn_early);
    // The head pump, then one pump per reading: 100.03125, 100.0625, 100.09375, 100.125.
    EXPECT_EQ(fake.Pumps, 5);
    EXPECT_EQ(fake.Presents, 1);
    // The start-up's reading and the wait's closing one ask the system clock itself; the
    // wait's own readings do not.
    EXPECT_EQ(fake.SystemClockReadings, 2);
    EXPECT_EQ(window.MenuRects[0].Left, 100);
    EXPECT_EQ(window.MenuRects[0].Top, 240);
    // The closing reading 100.15625 + 0.001 to the nearest multiple of 2^-17: 13127811 / 2^17.
    EXPECT_EQ(window.MainLoop.Deadline, 100.1572494506835937500f);
}

TEST(MainLoop, FromSecond32768OnTheMenuDeadlineEqualsTheReadingAndTheWaitEndsAtTheNextGreater) {
    FakeServices fake;
    frmMain window(fake, 400, 400);
    window.MainLoop.Deadline = 32768.0f;
    fake.ClockNow = 32768.0;
    fake.ClockStep = 0.00390625;  // the clock's resolution here, 2^-8

    window.RunPass();
    // 32768 has not passed the deadline, 32768.00390625 has; the closing reading
    // 32768.0078125 + 0.001 rounds back to the reading.
    EXPECT_EQ(window.MainLoop.Deadline, 32768.0078125f);
    EXPECT_EQ(fake.Pumps, 3);

    fake.Pumps = 0;
    fake.ClockScript = {32768.0078125f, 32768.0078125f};
    window.RunPass();
    // Two readings equal to the deadline, then 32768.01171875 passes it; the closing reading
    // 32768.015625 is the new deadline.
    EXPECT_EQ(fake.Pumps, 4);
    EXPECT_EQ(window.MainLoop.Deadline, 32768.015625f);
}

TEST(MainLoop, AMenuWaitWhoseClockGoesBackEnds) {
    FakeServices fake;
    frmMain window(fake, 400, 400);
    window.MainLoop.Deadline = 86399.9921875f;  // just before midnight
    fake.ClockScript = {86399.96875f, 86399.984375f, 0.0f};
    fake.ClockNow = 0.03125;
    fake.ClockStep = 0.03125;

    window.RunPass();

    EXPECT_EQ(fake.Pumps, 4);
    EXPECT_EQ(fake.Presents, 1);
    // The closing reading 0.03125 + 0.001 to the nearest multiple of 2^-28: 8657043 / 2^28.
    EXPECT_EQ(window.MainLoop.Deadline, 0.0322499983012676239013672f);
}

TEST(MainLoop, AClockJumpingAnHourForwardEndsTheMenuWaitAndTheNextWaitKeepsItsStep) {
    FakeServices fake;
    frmMain window(fake, 400, 400);
    window.MainLoop.Deadline = 100.125f;
    fake.ClockScript = {100.0f, 100.0625f};
    fake.ClockNow = 3700.0;  // the clock set an hour ahead
    fake.ClockStep = 0.03125;

    window.RunPass();
    // The head pump and one per reading: 100, 100.0625, then 3700 passes the deadline. The
    // closing reading 3700.03125 + 0.001 to the nearest multiple of 2^-12 is 15155332 / 2^12.
    EXPECT_EQ(fake.Pumps, 4);
    EXPECT_EQ(window.MainLoop.Deadline, 3700.0322265625f);

    window.RunPass();
    // No hour of catching up: 3700.0625 passes at once; 3700.09375 + 0.001 is 15155588 / 2^12.
    EXPECT_EQ(fake.Pumps, 6);
    EXPECT_EQ(fake.Presents, 2);
    EXPECT_EQ(window.MainLoop.Deadline, 3700.0947265625f);
}

TEST(MainLoop, EveryPassEndsWithThePanelAndAPresentAndAnUnknownStateRunsNoStep) {
    struct Case {
        RunState State;
        int ClockReadings;  // what the step read
    };
    constexpr RunState Unknown = static_cast<RunState>(7777);  // in no row of the run states
    for (const Case c : {Case{RunState::Menu, 2}, Case{RunState::HorizontalLines, 2},
                         Case{RunState::RunFinished, 0}, Case{Unknown, 0}}) {
        SCOPED_TRACE(StateCode(c.State));
        FakeServices fake;
        frmMain window(fake, 300, 300);
        window.Image().Fill(0x123456);
        window.State = c.State;
        window.MainLoop.Total = 0;
        fake.ClockNow = 10.0;
        fake.ClockStep = 1.0;
        window.MainLoop.Deadline = 9.0f;  // passed: the menu wait and the slice end at once
        // A black line across row 10, under the title bar, in test 1.
        fake.RandomScript = {0.0, 1.0 / 30};
        std::vector<Pixel> at_present;
        fake.OnPresent = [&](const Picture& back) {
            at_present = {back.At(150, 10), back.At(250, 250)};
        };

        window.RunPass();

        EXPECT_EQ(fake.Presents, 1);
        EXPECT_EQ(fake.Pumps, c.State == RunState::Menu ? 2 : 1);
        EXPECT_EQ(fake.ClockReadings, c.ClockReadings);
        ASSERT_EQ(at_present.size(), 2u);
        EXPECT_EQ(at_present[0], TitleBar);
        if (c.State == Unknown) {
            EXPECT_EQ(at_present[1], 0x123456u);  // nothing but the panel was drawn
            EXPECT_EQ(window.State, Unknown);
            EXPECT_TRUE(RectsAreZero(window));
            EXPECT_TRUE(fake.Messages.empty());
        }
    }
}

TEST(MainLoop, StartDuringAMenuWaitGivesOneMoreMenuFrameThenAShortFirstSlice) {
    FakeServices fake;
    fake.ClockNow = 100.0;
    fake.ClockStep = 0.03125;
    frmMain window(fake, 400, 400);  // anchor (100, 40): START covers rows 240 to 280
    window.picmenu = Pattern(pictures::MenuStripWidth, pictures::MenuStripHeight, 0x400000);
    window.StartUp();
    window.RunPass();  // the first menu frame; deadline 100.15725; pumps 1 to 5
    ASSERT_EQ(fake.Pumps, 5);

    fake.QueueDown(RightButton, 200, 260, 7);  // the first pump of the next menu wait
    RunState state_at_present = RunState::Menu;
    Pixel highlight_at_present = 0;
    fake.OnPresent = [&](const Picture& back) {
        state_at_present = window.State;
        highlight_at_present = back.At(200, 260);
    };
    window.RunPass();

    EXPECT_EQ(state_at_present, RunState::HorizontalLines);
    // The menu was drawn once more, with START highlighted: strip column 300, row 20.
    EXPECT_EQ(highlight_at_present, 0x400000u | 300u << 8 | 20u);
    // The wait ended at reading 100.1875; the closing reading 100.21875 + 0.001 to the
    // nearest multiple of 2^-17 is 13136003 / 2^17.
    EXPECT_EQ(window.MainLoop.Deadline, 100.2197494506835937500f);

    window.RunPass();  // test 1's first slice: its first reading, 100.25, has passed
    EXPECT_EQ(window.OpCount[1], 0);
    EXPECT_EQ(window.SliceCount[1], 1);
    EXPECT_EQ(window.State, RunState::HorizontalLines);
}

TEST(MainLoop, APressAtTheOriginBeforeTheFirstMenuFrameIsExit) {
    FakeServices fake;
    fake.ClockNow = 100.0;
    fake.ClockStep = 0.03125;
    frmMain window(fake, 400, 400);
    fake.QueueMove(5, 5, 2);
    fake.QueueDown(LeftButton, 0, 0, 3);

    EXPECT_THROW(window.Load(), ProgramEnded);

    EXPECT_EQ(fake.Shows, 1);
    EXPECT_EQ(fake.Presents, 0);
    EXPECT_EQ(fake.EndCalls, 1);
    EXPECT_EQ(window.HoverItem, 2);
}

TEST(MainLoop, ARunGoesThroughEveryTestTwentySlicesEachAndBackToTheMenu) {
    // Every test of the program's table counts 60 operations: three readings in each of its 20
    // slices, each slice five readings 1/32 s long.
    const auto tests = static_cast<std::int32_t>(frmMain::TestCount);
    const std::int32_t total = 60 * tests;
    FakeServices fake;
    fake.Settings[FakeServices::SettingKey("MIRDOVA", "HIGHSCORE", "0")] = "1000";
    for (int n = 1; n <= 20; ++n) {
        const std::string digits = std::to_string(n);
        fake.AddFile("/opt/mirdova", "anim" + std::string(3 - digits.size(), '0') + digits + ".bmp",
                     Picture(pictures::FrameUsedWidth, pictures::FrameUsedHeight, 0x102030));
    }
    fake.ClockNow = 64.0;
    fake.ClockStep = 0.03125;
    frmMain window(fake, 200, 220);
    window.StartUp();  // reads 64
    window.DrawMenu();
    window.OpCount.fill(5);
    window.SliceCount.fill(5);
    window.OpCount[0] = 7;
    window.MouseDown(LeftButton, 0, 100, 170);  // START: anchor (0, -50), START rows 150 to 190
    ASSERT_EQ(window.State, RunState::HorizontalLines);
    // As a menu wait could leave it: readings 64.03125, 64.0625 and 64.09375 count. From then
    // on each slice's deadline is its closing reading + 0.1, so each slice counts three readings
    // (+1/32, +2/32, +3/32) and the fourth (+4/32) ends it.
    window.MainLoop.Deadline = 64.09375f;

    std::vector<RunState> states;
    std::int32_t total_at_finished_present = -1;
    fake.OnPresent = [&](const Picture&) {
        EXPECT_EQ(window.PenWidth, 1);
        if (window.State == RunState::RunFinished)
            total_at_finished_present = window.MainLoop.Total;
    };
    fake.OnMessage = [&](const FakeServices::Message&) {
        EXPECT_TRUE(fake.SettingWrites.empty());
        EXPECT_TRUE(fake.Runs.empty());
        EXPECT_EQ(window.MainLoop.Total, total);
    };
    while (window.State != RunState::Menu && states.size() < 25 * frmMain::TestCount) {
        states.push_back(window.State);
        window.RunPass();
    }

    std::vector<RunState> expected;
    for (std::int32_t k = 1; k <= tests; ++k) expected.insert(expected.end(), 20, TestState(k));
    expected.push_back(RunState::RunFinished);
    EXPECT_EQ(states, expected);
    for (std::int32_t k = 1; k <= tests; ++k) {
        EXPECT_EQ(window.SliceCount[k], 20) << k;
        EXPECT_EQ(window.OpCount[k], 60) << k;
    }
    EXPECT_EQ(window.OpCount[0], 7);
    for (std::size_t k = frmMain::TestCount + 1; k < frmMain::CounterSlots; ++k) {
        EXPECT_EQ(window.OpCount[k], 0) << k;
        EXPECT_EQ(window.SliceCount[k], 0) << k;
    }
    EXPECT_EQ(total_at_finished_present, total);
    ASSERT_EQ(fake.Messages.size(), 1u);
    EXPECT_EQ(fake.Messages[0].Text, "Total Score:" + std::to_string(total));
    EXPECT_EQ(fake.Settings[FakeServices::SettingKey("MIRDOVA", "HIGHSCORE", "0")],
              std::to_string(total));
    EXPECT_EQ(window.HighScore, total);
    EXPECT_EQ(fake.Loads.size(), 20u);
    // One record: the counts, the window's size, and the time from START (the reading of 64)
    // to the end of the last slice: 20 slices a test of five readings 1/32 s apart.
    ASSERT_EQ(fake.Runs.size(), 1u);
    const RunResult& run = fake.Runs[0];
    EXPECT_EQ(run.Counts, std::vector<std::int32_t>(frmMain::TestCount, 60));
    // Every slice counted three readings and lasted four: from the reading that set its deadline
    // to the one that found it passed. Each test's slices add up to its count.
    ASSERT_EQ(run.SliceCounts.size(), frmMain::TestCount);
    ASSERT_EQ(run.SliceSeconds.size(), frmMain::TestCount);
    for (std::size_t k = 0; k < frmMain::TestCount; ++k) {
        EXPECT_EQ(run.SliceCounts[k], std::vector<std::int32_t>(20, 3)) << k;
        for (std::size_t n = 0; n < 20; ++n) {
            if (k == 0 && n == 0) continue;  // the deadline that the menu wait left
            EXPECT_DOUBLE_EQ(run.SliceSeconds[k][n], 0.125) << k << " " << n;
        }
    }
    EXPECT_FALSE(run.Resized);
    EXPECT_EQ(fake.RunStarts, 1);
    EXPECT_EQ(fake.RunEnds, 1);
    EXPECT_EQ(run.Total, total);
    EXPECT_EQ(run.Width, 200);
    EXPECT_EQ(run.Height, 220);
    EXPECT_EQ(run.Seconds, tests * 20 * 5 * 0.03125);
}

// The run's length comes from the clock that does not step: a day clock that goes back at
// midnight or is set back an hour during the run moves neither it nor the slices' lengths.
TEST(MainLoop, TheRecordedLengthsFollowTheClockThatDoesNotStep) {
    const struct {
        const char* Name;
        double Start;  // the day clock's reading at the start
        double Jump;   // added to the day clock in the 50th pass
    } cases[] = {
        {"a steady clock", 64.0, 0},
        {"midnight", 86398.0, -86400},
        {"set back an hour", 40000.0, -3600},
        {"set forward an hour", 40000.0, 3600},
    };
    for (const auto& c : cases) {
        FakeServices fake;
        for (int n = 1; n <= 20; ++n) {
            const std::string digits = std::to_string(n);
            fake.AddFile("/opt/mirdova",
                         "anim" + std::string(3 - digits.size(), '0') + digits + ".bmp",
                         Picture(pictures::FrameUsedWidth, pictures::FrameUsedHeight, 0));
        }
        fake.ClockNow = c.Start;
        fake.ClockStep = 0.03125;
        frmMain window(fake, 200, 220);
        window.StartUp();
        window.DrawMenu();
        window.MouseDown(LeftButton, 0, 100, 170);  // START
        ASSERT_EQ(window.State, RunState::HorizontalLines) << c.Name;
        fake.OnPump = [&](int pump) {
            if (pump == 50) fake.ClockNow += c.Jump;
        };
        for (std::size_t pass = 0; pass < 25 * frmMain::TestCount && fake.Runs.empty(); ++pass)
            window.RunPass();
        ASSERT_EQ(fake.Runs.size(), 1u) << c.Name;
        const RunResult& run = fake.Runs[0];
        // 20 slices a test of at most five readings 1/32 s apart, one of them cut short by the
        // jump.
        const double longest = static_cast<double>(frmMain::TestCount) * 20 * 5 * 0.03125;
        EXPECT_GT(run.Seconds, longest - 1) << c.Name;
        EXPECT_LE(run.Seconds, longest) << c.Name;
        double sum = 0;
        for (const auto& test : run.SliceSeconds) {
            for (double seconds : test) {
                EXPECT_GT(seconds, 0) << c.Name;
                EXPECT_LE(seconds, 0.15625) << c.Name;
                sum += seconds;
            }
        }
        EXPECT_LE(sum, run.Seconds) << c.Name;
    }
}

// A run lasts no less than its slices: where the clock that does not step is made to go back
// an hour all the same (as a faked clock does), the run's length is what its slices add up to,
// never a negative one.
TEST(MainLoop, ARunLastsNoLessThanItsSlicesWhenItsClockGoesBack) {
    FakeServices fake;
    for (int n = 1; n <= 20; ++n) {
        const std::string digits = std::to_string(n);
        fake.AddFile("/opt/mirdova", "anim" + std::string(3 - digits.size(), '0') + digits + ".bmp",
                     Picture(pictures::FrameUsedWidth, pictures::FrameUsedHeight, 0));
    }
    fake.ClockNow = 40000.0;
    fake.ClockStep = 0.03125;
    fake.RealNow = 5000.0;
    frmMain window(fake, 200, 220);
    window.StartUp();
    window.DrawMenu();
    window.MouseDown(LeftButton, 0, 100, 170);  // START
    ASSERT_EQ(window.State, RunState::HorizontalLines);
    fake.OnPump = [&](int pump) {
        if (pump == 50) fake.RealNow -= 3600;
    };
    for (int pass = 0; pass < 200 && fake.Runs.empty(); ++pass) window.RunPass();
    ASSERT_EQ(fake.Runs.size(), 1u);
    const RunResult& run = fake.Runs[0];
    double sum = 0;
    for (const auto& test : run.SliceSeconds) {
        for (double seconds : test) {
            if (seconds > 0) sum += seconds;
        }
    }
    EXPECT_GT(sum, 19.0);  // all slices but the one the clock went back in
    EXPECT_EQ(run.Seconds, sum);
}

// A window whose size changes during a run is recorded with both sizes, so that the run is
// compared with no other.
TEST(MainLoop, ARunDuringWhichTheWindowChangedItsSizeSaysSo) {
    FakeServices fake;
    for (int n = 1; n <= 20; ++n) {
        const std::string digits = std::to_string(n);
        fake.AddFile("/opt/mirdova", "anim" + std::string(3 - digits.size(), '0') + digits + ".bmp",
                     Picture(pictures::FrameUsedWidth, pictures::FrameUsedHeight, 0));
    }
    fake.ClockStep = 0.03125;
    frmMain window(fake, 200, 220);
    window.StartUp();
    window.DrawMenu();
    window.Resized(200, 220);  // the same size in the menu: no change
    window.MouseDown(LeftButton, 0, 100, 170);
    fake.OnPump = [&](int pump) {
        if (pump == 30) window.Resized(300, 240);
    };
    for (int pass = 0; pass < 200 && fake.Runs.empty(); ++pass) window.RunPass();
    ASSERT_EQ(fake.Runs.size(), 1u);
    EXPECT_TRUE(fake.Runs[0].Resized);
    EXPECT_EQ(fake.Runs[0].StartWidth, 200);
    EXPECT_EQ(fake.Runs[0].StartHeight, 220);
    EXPECT_EQ(fake.Runs[0].Width, 300);
    EXPECT_EQ(fake.Runs[0].Height, 240);
}

TEST(MainLoop, ARunEndedByACloseRequestStoresAndRecordsNothing) {
    FakeServices fake;
    fake.ClockStep = 0.03125;
    frmMain window(fake, 200, 220);
    window.StartUp();
    window.DrawMenu();
    window.MouseDown(LeftButton, 0, 100, 170);  // START
    ASSERT_EQ(window.State, RunState::HorizontalLines);
    // The close request arrives in the pump of the 30th pass (test 2), which ends the program.
    fake.OnPump = [&](int pump) {
        if (pump == 30) fake.EndProgram();
    };
    const auto run_passes = [&] {
        for (int pass = 0; pass < 200; ++pass) window.RunPass();
    };
    EXPECT_THROW(run_passes(), ProgramEnded);
    EXPECT_EQ(window.State, RunState::VerticalLines);
    EXPECT_TRUE(fake.Messages.empty());
    EXPECT_TRUE(fake.SettingWrites.empty());
    EXPECT_TRUE(fake.Runs.empty());
}

}  // namespace
