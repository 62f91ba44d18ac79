// The program's one window: its state and its procedures, grouped by the folder that
// defines them.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "platform/services.hpp"
#include "platform/surface.hpp"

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
    frmMain(Services& services, int width, int height);

    // ---- app/: start-up and the main loop --------------------------------------------------
    static constexpr double StartDelaySeconds = 0.1;
    static constexpr double MenuRedrawSeconds = 0.001;

    [[noreturn]] void Load();  // the start-up steps, then passes for ever
    void StartUp();            // the start-up steps alone (Load's first part)
    void RunPass();            // pump, step of State, panel, present
    void MenuWait();           // spins on the pump and the clock until Deadline has passed
    void Resized(int width, int height) override;

    // ---- measure/: the slice protocol and the eight slice procedures -----------------------
    static constexpr double SliceSeconds = 0.1;
    static constexpr std::int32_t SlicesPerTest = 20;

    void TestHorizontalLines(float& Deadline);
    void TestVerticalLines(float& Deadline);
    void TestPoints(float& Deadline);
    void TestBoxes(float& Deadline);
    void TestCircles(float& Deadline);
    void TestLogoBlit(float& Deadline);
    void TestSpriteBlit(float& Deadline);
    void TestAnimation(float& Deadline);

    // ---- menu/: the start menu and the pointer handlers ------------------------------------
    void DrawMenu();
    static bool PointInRect(std::int32_t x, std::int32_t y, const MenuItemRect& rect);
    void MouseMove(int Button, int Shift, float X, float Y) override;
    void MouseDown(int Button, int Shift, float X, float Y) override;

    // ---- results/: the results panel, the end of a run and the stored high score -----------
    void DrawResultsPanel();
    void FinishRun();
    // Stores a finished run's result: the total as the stored high score, and the run in the
    // record of finished runs. Only a run that reached its end is stored.
    void StoreRunResult();
    void ReadHighScore();  // the start-up read of the stored high score

    // ---- State -----------------------------------------------------------------------------
    std::int32_t State = 0;  // 0 menu, 1..8 test k, 99 run finished
    std::int32_t HoverItem = 0;
    std::array<MenuItemRect, 3> MenuRects{};
    std::array<std::int32_t, 16> OpCount{};     // indexes 0..15, index k for test k
    std::array<std::int32_t, 16> SliceCount{};  // indexes 1..15 used, 0 unused
    std::int32_t HighScore = 0;

    // The hidden pictures.
    Picture picLogo;
    Picture picmenu;
    Picture picSprite;
    Picture picanim;

    // The main loop's two variables. Deadline is a Clock value at single precision.
    float Deadline = 0;
    std::int32_t Total = 0;

    // The clock's reading when START began the run, for the run's length in the record.
    float RunStartReading = 0;

    Services& services;

private:
    // ---- measure/: the slice protocol, shared by the eight tests ---------------------------
    // One slice of test k: the set-up, then the operation until the clock passes Deadline;
    // defined in measure/slice_protocol.hpp.
    template <class SetUp, class Operation>
    void RunSlice(std::int32_t k, std::int32_t next, float& Deadline, SetUp setUp,
                  Operation operation);
    // One random value r in [0, 1), the generator reseeded at once.
    double DrawRandom();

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
};

inline float frmMain::ReadClock() {
    LastClockReading = services.ClockFromSystem();
    return LastClockReading;
}

inline bool frmMain::ClockPassed(float deadline) {
    const float reading = services.Clock();
    const bool wentBack = reading < LastClockReading;
    LastClockReading = reading;
    return reading > deadline || wentBack;
}
