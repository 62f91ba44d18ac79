// The end of a run and the stored high score: the message, the stored text, and the read at
// the next start.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/frm_main.hpp"
#include "base/error.hpp"
#include "support/fake_services.hpp"

namespace {

const std::string StoredKey = FakeServices::SettingKey("MIRDOVA", "HIGHSCORE", "0");

struct FinishCase {
    const char* Name;
    const char* Stored;  // nullptr: nothing stored
    std::int32_t Total;
    const char* Message;
    unsigned Style;
};

const FinishCase finishCases[] = {
    {"first run, nothing stored", nullptr, 480, "ハイスコアを計測しました", MB_ICONINFORMATION},
    {"equal to the high score", "480", 480, "Total Score:480", MB_OK},
    {"below the high score", "1000", 480, "Total Score:480", MB_OK},
    {"above a negative high score", "-5", 0, "ハイスコアを計測しました", MB_ICONINFORMATION},
};

// A close request or a signal while the box is open dismisses it as OK does: the finished run's
// total is stored, and then the program ends.
TEST(FinishRun, ReportsStoresTheTotalAndReturnsToTheMenuOrEnds) {
    for (const BoxClosed closing : {BoxClosed::Dismissed, BoxClosed::CloseRequested}) {
        for (const FinishCase& c : finishCases) {
            const bool closed = closing == BoxClosed::CloseRequested;
            SCOPED_TRACE(std::string(c.Name) + (closed ? ", window closed at the box" : ""));
            FakeServices fake;
            if (c.Stored) fake.Settings[StoredKey] = c.Stored;
            frmMain window(fake, 300, 240);
            window.StartUp();
            // The total as the panel of the pass before left it; the counts are not summed again.
            window.State = RunState::RunFinished;
            window.MainLoop.Total = c.Total;
            fake.BoxClosing = closing;
            fake.OnMessage = [&](const FakeServices::Message&) {
                // Stored and recorded only after the box is closed.
                EXPECT_TRUE(fake.SettingWrites.empty());
                EXPECT_TRUE(fake.Runs.empty());
            };

            if (closed) {
                EXPECT_THROW(window.FinishRun(), ProgramEnded);
            } else {
                window.FinishRun();
            }

            EXPECT_EQ(fake.EndCalls, closed ? 1 : 0);
            ASSERT_EQ(fake.Messages.size(), 1u);
            EXPECT_EQ(fake.Messages[0].Text, c.Message);
            EXPECT_EQ(fake.Messages[0].Style, c.Style);
            ASSERT_EQ(fake.SettingWrites.size(), 1u);
            const FakeServices::SettingWrite& write = fake.SettingWrites[0];
            EXPECT_EQ(write.App, "MIRDOVA");
            EXPECT_EQ(write.Section, "HIGHSCORE");
            EXPECT_EQ(write.Key, "0");
            EXPECT_EQ(write.Text, std::to_string(c.Total));
            ASSERT_EQ(fake.Runs.size(), 1u);
            EXPECT_EQ(fake.Runs[0].Total, c.Total);
            EXPECT_EQ(window.HighScore, c.Total);
            EXPECT_EQ(window.State, RunState::Menu);
            EXPECT_EQ(window.MainLoop.Total, c.Total);
        }
    }
}

// The program ended by force while the box is open (the display lost, an error): the platform
// does the armed work before it ends, and the run is stored and recorded once; a box that
// returns after that stores nothing again.
TEST(FinishRun, AnEndForcedWhileTheBoxIsOpenStoresAndRecordsTheRunFirst) {
    for (const bool returns : {false, true}) {
        SCOPED_TRACE(returns ? "the box returns afterwards" : "the program ends in the box");
        FakeServices fake;
        frmMain window(fake, 300, 240);
        window.StartUp();
        window.State = RunState::RunFinished;
        window.MainLoop.Total = 4321;
        fake.OnMessage = [&](const FakeServices::Message&) {
            fake.RunBeforeEnd();  // what the lost display's handler does before it reports
            ASSERT_EQ(fake.SettingWrites.size(), 1u);
            EXPECT_EQ(fake.SettingWrites[0].Text, "4321");
            ASSERT_EQ(fake.Runs.size(), 1u);
            EXPECT_EQ(fake.Runs[0].Total, 4321);
            fake.RunBeforeEnd();  // a second forced end does it no more
            EXPECT_EQ(fake.SettingWrites.size(), 1u);
            if (!returns) throw ProgramEnded{};
        };

        if (returns) {
            window.FinishRun();
            EXPECT_EQ(window.State, RunState::Menu);
            EXPECT_EQ(window.HighScore, 4321);
        } else {
            EXPECT_THROW(window.FinishRun(), ProgramEnded);
        }
        EXPECT_EQ(fake.SettingWrites.size(), 1u);
        EXPECT_EQ(fake.Runs.size(), 1u);
        fake.RunBeforeEnd();  // disarmed
        EXPECT_EQ(fake.Runs.size(), 1u);
    }
}

// Nothing is armed outside the box: an end forced in the menu or in a run stores nothing.
TEST(FinishRun, NothingIsArmedOnceTheBoxIsClosed) {
    FakeServices fake;
    frmMain window(fake, 300, 240);
    window.StartUp();
    window.MainLoop.Total = 7;
    fake.RunBeforeEnd();
    window.FinishRun();
    fake.RunBeforeEnd();
    EXPECT_EQ(fake.SettingWrites.size(), 1u);
    EXPECT_EQ(fake.Runs.size(), 1u);
}

TEST(HighScoreStore, TheStoredTotalReadsBackAtTheNextStart) {
    FakeServices fake;
    {
        frmMain first(fake, 300, 240);
        first.StartUp();
        EXPECT_EQ(first.HighScore, 0);
        first.MainLoop.Total = 123456;
        first.FinishRun();
    }
    EXPECT_EQ(fake.Settings[StoredKey], "123456");
    frmMain second(fake, 300, 240);
    second.StartUp();
    EXPECT_EQ(second.HighScore, 123456);
}

TEST(HighScoreStore, AStoredTextThatIsNoNumberEndsTheStartWithAClearReport) {
    for (const char* stored : {"", "abc", "99999999999"}) {
        SCOPED_TRACE(stored);
        FakeServices fake;
        fake.Settings[StoredKey] = stored;
        frmMain window(fake, 300, 240);
        try {
            window.StartUp();
            ADD_FAILURE() << "no error";
        } catch (const RunError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(fake.SettingsPath), std::string::npos) << message;
            EXPECT_NE(message.find("\"" + std::string(stored) + "\""), std::string::npos)
                << message;
            EXPECT_NE(message.find("HIGHSCORE"), std::string::npos) << message;
            EXPECT_NE(message.find("Correct it"), std::string::npos) << message;
        }
        EXPECT_EQ(fake.Shows, 1);  // the window was shown, the menu never drawn
        EXPECT_EQ(fake.Presents, 0);
    }
}

}  // namespace
