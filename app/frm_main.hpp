// The program's one window: its state and its procedures, grouped by the folder that
// defines them.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "assets/art/picture_layout.hpp"
#include "raster/colours.hpp"
#include "raster/surface.hpp"
#include "system/services.hpp"

// The run states: the codes that State holds. Test k runs in state k, which is also the index of
// its counters; a pass in a state outside this list runs no step.
namespace run_state {
inline constexpr std::int32_t Menu = 0;
inline constexpr std::int32_t HorizontalLines = 1;
inline constexpr std::int32_t VerticalLines = 2;
inline constexpr std::int32_t Points = 3;
inline constexpr std::int32_t Boxes = 4;
inline constexpr std::int32_t Circles = 5;
inline constexpr std::int32_t LogoBlit = 6;
inline constexpr std::int32_t SpriteBlit = 7;
inline constexpr std::int32_t Animation = 8;
inline constexpr std::int32_t RunFinished = 99;

inline constexpr std::int32_t FirstTest = HorizontalLines;
inline constexpr std::int32_t LastTest = Animation;
}  // namespace run_state

// A hit rectangle of a menu item; all four bounds belong to it.
struct MenuItemRect {
    std::int32_t Top = 0;
    std::int32_t Left = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
};

// The window is a drawing surface (its back image and drawing state) that also receives the
// pointer events.
class frmMain : public Surface, public EventSink {
public:
    // The size is the window's; the services are the platform's (or a test's fake).
    frmMain(Services& platform, int width, int height);

    // ---- app/: start-up and the main loop --------------------------------------------------
    static constexpr double StartDelaySeconds = 0.1;
    static constexpr double MenuRedrawSeconds = 0.001;

    [[noreturn]] void Load();  // the start-up steps, then passes for ever
    void StartUp();            // the start-up steps alone (Load's first part)
    void RunPass();            // pump, step of State, panel, present
    void MenuWait();           // spins on the pump and the clock until MainLoop.Deadline passed
    // What START does: clears the counters and the slices' samples, notes the run's start and
    // sets State to the first test.
    void BeginRun();
    void Resized(int width, int height) override;

    // ---- measure/: the slice protocol and the eight slice procedures -----------------------
    static constexpr double SliceSeconds = 0.1;
    static constexpr std::int32_t SlicesPerTest = 20;
    static constexpr std::size_t TestCount =
        static_cast<std::size_t>(run_state::LastTest - run_state::FirstTest + 1);

    // One measuring test: the state it runs in (also the index of its counters), its slice
    // procedure, the state after its last slice, what each of its slices sets up before its
    // first operation and restores after its last (none where null), and whether every slice
    // draws alike, so that the slices' rates are samples of one rate (test 3's pen grows).
    struct MeasuringTest {
        std::int32_t State;
        void (frmMain::*Slice)(float& Deadline);
        std::int32_t Next;
        void (frmMain::*SetUp)();
        void (frmMain::*Restore)();
        bool SlicesAlike;
    };
    // The eight tests in the order of their states; defined in measure/measuring_tests.hpp.
    static const std::array<MeasuringTest, TestCount> MeasuringTests;
    static const MeasuringTest& MeasuringTestOf(std::int32_t state);

    void TestHorizontalLines(float& Deadline);
    void TestVerticalLines(float& Deadline);
    void TestPoints(float& Deadline);
    void TestBoxes(float& Deadline);
    void TestCircles(float& Deadline);
    void TestLogoBlit(float& Deadline);
    void TestSpriteBlit(float& Deadline);
    void TestAnimation(float& Deadline);

    // ---- menu/: the start menu and the pointer handlers ------------------------------------
    static constexpr double HighScoreTextSize = 20;  // the number under the label

    void DrawMenu();
    static bool PointInRect(std::int32_t x, std::int32_t y, const MenuItemRect& rect);
    void MouseMove(int Button, int Shift, float X, float Y) override;
    void MouseDown(int Button, int Shift, float X, float Y) override;

    // ---- results/: the results panel, the end of a run and the stored high score -----------
    struct TextState {
        std::uint32_t InkColor;
        double TextSize;
    };
    // What the results panel leaves in force at the end of every pass. The steps after it rely
    // on it without setting it: the menu prints its texts in this ink and ends with this size
    // again, test 5 outlines its circles in this ink, and the panel begins with this size.
    static constexpr TextState PanelLeavesBehind{colours::White.Colorref(), 10};
    static constexpr double PanelNumberTextSize = 8;  // the counts and the total

    void DrawResultsPanel();
    void FinishRun();
    // Stores a finished run's result: the total as the stored high score, and the run in the
    // record of finished runs. Only a run that reached its end is stored.
    void StoreRunResult();
    void ReadHighScore();  // the start-up read of the stored high score

    // ---- State -----------------------------------------------------------------------------
    std::int32_t State = run_state::Menu;  // one of run_state's codes
    std::int32_t HoverItem = 0;
    std::array<MenuItemRect, pictures::MenuItems> MenuRects{};
    std::array<std::int32_t, 16> OpCount{};     // indexes 0..15, index k for test k
    std::array<std::int32_t, 16> SliceCount{};  // indexes 1..15 used, 0 unused
    std::int32_t HighScore = 0;

    // The hidden pictures.
    Picture picLogo;
    Picture picmenu;
    Picture picSprite;
    Picture picanim;

    // The main loop's two variables. The slice procedures take Deadline by reference.
    struct MainLoopVariables {
        float Deadline = 0;  // a Clock value at single precision
        std::int32_t Total = 0;
    };
    MainLoopVariables MainLoop;

    // ---- What the record of a run keeps beside the counts -----------------------------------
    // Each slice's count and real length (ReadingSeconds from the reading that set its deadline
    // to the reading that found it passed), by test (entry k - FirstTest) and slice.
    struct SliceSample {
        std::int32_t Count = 0;
        double Seconds = 0;
    };
    std::array<std::array<SliceSample, SlicesPerTest>, TestCount> SliceSamples{};
    // START's reading on the clock that does not step, for the run's real length; the window's
    // size then, and whether it changed before the run ended.
    double RunStartSeconds = 0;
    std::int32_t RunStartWidth = 0;
    std::int32_t RunStartHeight = 0;
    bool RunResized = false;

    Services& services;

private:
    // ---- measure/: the slice protocol, shared by the eight tests ---------------------------
    // One slice of the test of state k: its set-up, the operation until the clock passes
    // Deadline, its restore, and the step to its next state after its last slice; defined in
    // measure/slice_protocol.hpp.
    template <class Operation>
    void RunSlice(std::int32_t k, float& Deadline, Operation operation);
    // One random value r in [0, 1), the generator reseeded at once.
    double DrawRandom();
    // The set-ups and restores of MeasuringTests.
    void PenWidthOfSlice();   // test 3: the n-th slice draws with pen width n
    void PenWidthToOne();     // test 3: between its slices the pen width is 1
    void BrushSolidOn();      // test 5: filled circles
    void LoadFrameOfSlice();  // test 8: the n-th slice loads frame n from the program's folder

    // ---- app/: clock readings of the waits and slices --------------------------------------
    // A reading of the system clock itself, kept as the last one: where a wait or a slice sets
    // its next deadline, outside the measured loops.
    float ReadClock();
    // Reads the clock: true when the reading is strictly greater than the deadline, or lower
    // than the reading before it (the clock went back at midnight or was set back, so a
    // deadline from before the jump would lie a day ahead).
    bool ClockPassed(float deadline);
    // The last clock reading of a wait or a slice; the lowest float before the first.
    float LastClockReading = std::numeric_limits<float>::lowest();
    // The real time (ReadingSeconds) of the last reading that set a deadline.
    double DeadlineSetSeconds = 0;
};

inline float frmMain::ReadClock() {
    LastClockReading = services.ClockFromSystem();
    DeadlineSetSeconds = services.ReadingSeconds();
    return LastClockReading;
}

inline bool frmMain::ClockPassed(float deadline) {
    const float reading = services.Clock();
    const bool wentBack = reading < LastClockReading;
    LastClockReading = reading;
    return reading > deadline || wentBack;
}
