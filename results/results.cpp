// The results panel drawn on every pass, the end of a run, and the stored high score.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/frm_main.hpp"
#include "base/error.hpp"
#include "system/numbers.hpp"
#include "system/services.hpp"

namespace {

constexpr std::uint32_t White = colours::White.Colorref();
constexpr std::uint32_t Black = colours::Black.Colorref();

// The panel's layout, in pixels of the back image from its top-left corner. The rows stand
// RowPitch apart, whatever the height of their texts. A row's bar spans BarTop to BarBottom
// below the row's top and BarLeft to BarLeft + count / OpsPerPixel across, not clipped to the
// frame; its number stands at its end.
constexpr double PanelSize = 200;  // the frame's square
constexpr double LabelLeft = 10;
constexpr double BarLeft = 60;
constexpr double FirstRowTop = 50;  // test 1's row; test i's is RowPitch x (i - 1) lower
constexpr double RowPitch = 10;
constexpr double TotalRowTop = 180;
constexpr double BarTop = 2;
constexpr double BarBottom = 8;
constexpr double OpsPerPixel = 1000;        // a test's bar
constexpr double TotalOpsPerPixel = 10000;  // the total's bar
// Every test a run may measure has a row of its own above the total's.
static_assert(FirstRowTop + RowPitch * frmMain::MaxTests <= TotalRowTop);

// The stored entry of the high score.
constexpr const char* SettingsApp = "MIRDOVA";
constexpr const char* SettingsSection = "HIGHSCORE";
constexpr const char* SettingsKey = "0";

// One row: its label, its bar and its number, in the ink and, but for the number, the size that
// the panel leaves behind.
void DrawRow(Surface& panel, std::string_view label, double top, std::int32_t count,
             double ops_per_pixel) {
    panel.TextX = LabelLeft;
    panel.TextY = top;
    panel.PrintText(label);
    const double end = BarLeft + count / ops_per_pixel;
    panel.FillBox(BarLeft, top + BarTop, end, top + BarBottom, White);
    panel.TextX = end;
    panel.TextY = top + BarTop;
    panel.TextSize = frmMain::PanelNumberTextSize;
    panel.InkColor = frmMain::PanelLeavesBehind.InkColor;
    panel.PrintText(count);
    panel.TextSize = frmMain::PanelLeavesBehind.TextSize;
}

}  // namespace

void frmMain::DrawResultsPanel() {
    MainLoop.Total = 0;

    // A raised frame in the button face, a title bar and a black area below it.
    FillBox(0, 0, PanelSize, PanelSize, COLOR_BTNFACE);
    FillBox(2, 20, PanelSize - 2, PanelSize - 2, Black);
    DrawLine(0, 0, PanelSize, 0, White);
    DrawLine(0, 0, 0, PanelSize, White);
    DrawLine(PanelSize, 0, PanelSize, PanelSize, COLOR_BTNSHADOW);
    DrawLine(0, PanelSize, PanelSize, PanelSize, COLOR_BTNSHADOW);
    FillBox(2, 2, PanelSize - 2, 18, COLOR_ACTIVECAPTION);

    // The size is not set: PanelLeavesBehind's is in force, as every menu frame and every
    // panel ends with it.
    TextX = 4;
    TextY = 4;
    InkColor = PanelLeavesBehind.InkColor;
    PrintText("Your Result");

    // A row per test of the run, in the order of their states.
    for (const MeasuringTest& test : Tests) {
        const std::int32_t i = StateCode(test.State);
        DrawRow(*this, "Test(" + IntegerText(i) + "):", FirstRowTop + RowPitch * (i - 1),
                OpCount[i], OpsPerPixel);
        std::int32_t sum;
        if (__builtin_add_overflow(MainLoop.Total, OpCount[i], &sum)) {
            throw RunError("The total of the operation counts went beyond the 32-bit range: " +
                           IntegerText(MainLoop.Total) + " + " + IntegerText(OpCount[i]) +
                           " (test " + IntegerText(i) + ").");
        }
        MainLoop.Total = sum;
    }
    DrawRow(*this, "Total:", TotalRowTop, MainLoop.Total, TotalOpsPerPixel);
}

void frmMain::FinishRun() {
    Platform.RunEnded();
    // The run is finished: however the program ends while its box is open (a lost display
    // included), the total is stored and the run recorded first.
    Platform.ArmBeforeEnd([this] { StoreRunResult(); });
    // The comparison only chooses the message: the total is stored either way, also when it
    // is lower than the high score.
    const BoxClosed closed =
        HighScore < MainLoop.Total
            ? Platform.MessageBox("ハイスコアを計測しました", MB_ICONINFORMATION)
            : Platform.MessageBox("Total Score:" + IntegerText(MainLoop.Total), MB_OK);
    // The run is finished and its total shown: closing the window while the box is open
    // dismisses the box, and the total is stored before the program ends.
    Platform.RunBeforeEnd();
    HighScore = MainLoop.Total;
    State = RunState::Menu;
    if (closed == BoxClosed::CloseRequested) Platform.EndProgram();
}

void frmMain::StoreRunResult() {
    Platform.WriteSetting(SettingsApp, SettingsSection, SettingsKey, IntegerText(MainLoop.Total));

    RunResult run;
    double slices_seconds = 0;
    for (const MeasuringTest& test : Tests) {
        const std::int32_t k = StateCode(test.State);
        run.Counts.push_back(OpCount[static_cast<std::size_t>(k)]);
        const auto& samples = SliceSamples[static_cast<std::size_t>(k - 1)];
        run.SlicesAlike.push_back(test.SlicesAlike);
        run.SliceCounts.emplace_back();
        run.SliceSeconds.emplace_back();
        for (const SliceSample& sample : samples) {
            run.SliceCounts.back().push_back(sample.Count);
            run.SliceSeconds.back().push_back(sample.Seconds);
            if (sample.Seconds > 0) slices_seconds += sample.Seconds;
        }
    }
    run.SliceLength = SliceSeconds;
    run.Total = MainLoop.Total;
    run.Width = SurfaceWidth(*this);
    run.Height = SurfaceHeight(*this);
    run.Resized = RunResized;
    run.StartWidth = RunStartWidth;
    run.StartHeight = RunStartHeight;
    // The last reading that set a deadline is the one that ended the last slice; both readings
    // are on the clock that midnight and a setting of the system clock do not move. The run held
    // its slices, so it lasted no less than they did, whatever that clock was made to do.
    run.Seconds = std::max(deadline_set_seconds_ - RunStartSeconds, slices_seconds);
    Platform.RecordRun(run);
}

void frmMain::ReadHighScore() {
    const std::string text =
        Platform.ReadSetting(SettingsApp, SettingsSection, SettingsKey, IntegerText(0));
    try {
        HighScore = TextToLong(text);
    } catch (const RunError& error) {
        // Every later start would fail the same way: say where the value is and how to mend it.
        throw RunError("The stored high score in " + Platform.SettingsLocation() + " (section [" +
                       SettingsSection + "], key " + SettingsKey + ") is " + QuoteValue(text) +
                       ", which cannot be read as a number (" + error.what() +
                       "). Correct it to a whole number from -2147483648 to 2147483647, such as "
                       "0, or remove the entry.");
    }
}
