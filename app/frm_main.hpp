// The program's one window: its state and its procedures, grouped by the folder that
// defines them.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "assets/art/picture_layout.hpp"
#include "raster/colours.hpp"
#include "raster/surface.hpp"
#include "system/services.hpp"

// The run states: the codes that State holds, stored and shown as these numbers. Test k of the
// table of measuring tests runs in state k, whose code is also the index of its counters; a pass
// in a state that is neither the menu, a test of the table nor the end of a run runs no step.
enum class RunState : std::int32_t {
    Menu = 0,
    HorizontalLines = 1,
    VerticalLines = 2,
    Points = 3,
    Boxes = 4,
    Circles = 5,
    LogoBlit = 6,
    SpriteBlit = 7,
    Animation = 8,
    RunFinished = 99,
};

// The code of a state as it is stored and shown; test k's state has code k.
constexpr std::int32_t StateCode(RunState state) {
    return static_cast<std::int32_t>(state);
}
// The state of test k.
constexpr RunState TestState(std::int32_t k) {
    return static_cast<RunState>(k);
}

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
    // One measuring test: the state it runs in (test k in state k, whose code is also the index
    // of its counters), its name, its slice procedure, what each of its slices sets up before its
    // first operation and restores after its last (none where null), and whether every slice
    // draws alike, so that the slices' rates are samples of one rate (test 3's pen grows). After
    // its last slice a test moves State on to the next test's state, the last test to RunFinished.
    struct MeasuringTest {
        RunState State;
        const char* Name;
        void (frmMain::*Slice)(float& Deadline);
        void (frmMain::*SetUp)();
        void (frmMain::*Restore)();
        bool SlicesAlike;
    };
    // A run measures at most as many tests as the results panel has rows for between test 1's
    // row and the total's (results/results.cpp checks it); the counters have room for tests 1
    // to MaxTests, and index 0 of OpCount belongs to no test.
    static constexpr std::size_t MaxTests = 13;
    static constexpr std::size_t CounterSlots = MaxTests + 1;

    // The size is the window's; the services are the platform's (or a test's fake). The run
    // measures the program's tests (MeasuringTests), or the tests given, which must be 1 to
    // MaxTests in the order of their states from state 1 on and outlive the window.
    frmMain(Services& platform, int width, int height);
    frmMain(Services& platform, int width, int height, std::span<const MeasuringTest> tests);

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

    // ---- measure/: the slice protocol and the program's slice procedures -------------------
    static constexpr double SliceSeconds = 0.1;
    static constexpr std::int32_t SlicesPerTest = 20;
    // The program's tests in the order of their states, and how many they are; both defined
    // in measure/measuring_tests.hpp.
    static const MeasuringTest MeasuringTests[];
    static const std::size_t TestCount;

    // The tests that this window's runs measure.
    std::span<const MeasuringTest> Tests;
    // The test of the state in Tests; null for a state that is no test of them.
    const MeasuringTest* TestOfState(RunState state) const;
    // The state after the last slice of the test of the state.
    RunState NextState(RunState state) const;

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
    RunState State = RunState::Menu;
    std::int32_t HoverItem = 0;
    std::array<MenuItemRect, pictures::MenuItems> MenuRects{};
    std::array<std::int32_t, CounterSlots> OpCount{};     // index k for test k
    std::array<std::int32_t, CounterSlots> SliceCount{};  // index k for test k, 0 unused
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
    // to the reading that found it passed), by test (entry k - 1 for test k) and slice.
    struct SliceSample {
        std::int32_t Count = 0;
        double Seconds = 0;
    };
    std::vector<std::array<SliceSample, SlicesPerTest>> SliceSamples;  // one entry per test
    // START's reading on the clock that does not step, for the run's real length; the window's
    // size then, and whether it changed before the run ended.
    double RunStartSeconds = 0;
    std::int32_t RunStartWidth = 0;
    std::int32_t RunStartHeight = 0;
    bool RunResized = false;

    Services& Platform;

private:
    // ---- measure/: the slice protocol, shared by the tests -------------------------------
    // One slice of the test of State: its set-up, the operation until the clock passes
    // Deadline, its restore, and the step to its next state after its last slice; defined in
    // measure/slice_protocol.hpp.
    template <class Operation>
    void RunSlice(float& Deadline, Operation operation);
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
    float last_clock_reading_ = std::numeric_limits<float>::lowest();
    // The real time (ReadingSeconds) of the last reading that set a deadline.
    double deadline_set_seconds_ = 0;
};

inline float frmMain::ReadClock() {
    last_clock_reading_ = Platform.ClockFromSystem();
    deadline_set_seconds_ = Platform.ReadingSeconds();
    return last_clock_reading_;
}

inline bool frmMain::ClockPassed(float deadline) {
    const float reading = Platform.Clock();
    const bool went_back = reading < last_clock_reading_;
    last_clock_reading_ = reading;
    return reading > deadline || went_back;
}
