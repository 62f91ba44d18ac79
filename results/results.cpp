// The results panel drawn on every pass, the end of a run, and the stored high score.
#include <cstdint>
#include <string>

#include "app/frm_main.hpp"
#include "platform/error.hpp"
#include "platform/services.hpp"

namespace {

constexpr std::uint32_t White = 0xFFFFFF;
constexpr std::uint32_t Black = 0x000000;

// The stored entry of the high score.
constexpr const char* SettingsApp = "MIRDOVA";
constexpr const char* SettingsSection = "HIGHSCORE";
constexpr const char* SettingsKey = "0";

}  // namespace

void frmMain::DrawResultsPanel() {
    Total = 0;

    // A raised frame in the button face, a title bar and a black area below it.
    FillBox(0, 0, 200, 200, COLOR_BTNFACE);
    FillBox(2, 20, 198, 198, Black);
    DrawLine(0, 0, 200, 0, White);
    DrawLine(0, 0, 0, 200, White);
    DrawLine(200, 0, 200, 200, COLOR_BTNSHADOW);
    DrawLine(0, 200, 200, 200, COLOR_BTNSHADOW);
    FillBox(2, 2, 198, 18, COLOR_ACTIVECAPTION);

    // Size 10 is in force here: every menu frame and every panel ends with it.
    TextX = 4;
    TextY = 4;
    InkColor = White;
    PrintText("Your Result");

    // One pixel per 1000 operations; the bar ends are real coordinates, not clipped to the
    // frame.
    for (std::int32_t i = 1; i <= 8; ++i) {
        TextX = 10;
        TextY = 10 * i + 40;
        PrintText("Test(" + IntegerText(i) + "):");
        const double end = 60 + OpCount[i] / 1000.0;
        FillBox(60, 10 * i + 42, end, 10 * i + 48, White);
        TextX = end;
        TextY = 10 * i + 42;
        TextSize = 8;
        InkColor = White;
        PrintText(OpCount[i]);
        TextSize = 10;
        std::int32_t sum;
        if (__builtin_add_overflow(Total, OpCount[i], &sum)) {
            throw RunError("The total of the operation counts went beyond the 32-bit range: " +
                           IntegerText(Total) + " + " + IntegerText(OpCount[i]) + " (test " +
                           IntegerText(i) + ").");
        }
        Total = sum;
    }

    TextX = 10;
    TextY = 180;
    PrintText("Total:");
    const double end = 60 + Total / 10000.0;
    FillBox(60, 182, end, 188, White);
    TextX = end;
    TextY = 182;
    TextSize = 8;
    InkColor = White;
    PrintText(Total);
    TextSize = 10;
}

void frmMain::FinishRun() {
    // The comparison only chooses the message: the total is stored either way, also when it
    // is lower than the high score.
    const BoxClosed closed =
        HighScore < Total ? services.MessageBox("ハイスコアを計測しました", MB_ICONINFORMATION)
                          : services.MessageBox("Total Score:" + IntegerText(Total), MB_OK);
    // The run is finished and its total shown: closing the window while the box is open
    // dismisses the box, and the total is stored before the program ends.
    StoreRunResult();
    HighScore = Total;
    State = 0;
    if (closed == BoxClosed::CloseRequested) services.EndProgram();
}

void frmMain::StoreRunResult() {
    services.WriteSetting(SettingsApp, SettingsSection, SettingsKey, IntegerText(Total));

    RunResult run;
    for (std::size_t k = 1; k <= run.Counts.size(); ++k) run.Counts[k - 1] = OpCount[k];
    run.Total = Total;
    run.Width = SurfaceWidth();
    run.Height = SurfaceHeight();
    // The last reading is the one that ended test 8's last slice. A clock that went back past
    // midnight during the run is a day behind.
    run.Seconds = static_cast<double>(LastClockReading) - RunStartReading;
    if (run.Seconds < 0) run.Seconds += 86400;
    services.RecordRun(run);
}

void frmMain::ReadHighScore() {
    const std::string text =
        services.ReadSetting(SettingsApp, SettingsSection, SettingsKey, IntegerText(0));
    try {
        HighScore = TextToLong(text);
    } catch (const RunError& error) {
        // Every later start would fail the same way: say where the value is and how to mend it.
        throw RunError("The stored high score in " + services.SettingsLocation() + " (section [" +
                       SettingsSection + "], key " + SettingsKey + ") is " + QuoteValue(text) +
                       ", which cannot be read as a number (" + error.what() +
                       "). Correct it to a whole number from -2147483648 to 2147483647, such as "
                       "0, or remove the entry.");
    }
}
