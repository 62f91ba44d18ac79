// The window object's start-up, the main loop with its run-state dispatch, and the menu wait.
#include "app/frm_main.hpp"

#include <cassert>
#include <string>

#include "assets/pictures.hpp"
#include "measure/measuring_tests.hpp"

frmMain::frmMain(Services& platform, int width, int height)
    : frmMain(platform, width, height, MeasuringTests) {}

frmMain::frmMain(Services& platform, int width, int height, std::span<const MeasuringTest> tests)
    : Surface(width, height),
      Tests(tests),
      picLogo(LogoPicture()),
      picmenu(MenuPicture()),
      picSprite(SpritePicture()),
      SliceSamples(tests.size()),
      Platform(platform) {
    // A table out of the order of its states would run its tests under the wrong counters: a
    // programmer's error (the program's own table is checked when it is compiled).
    assert(!tests.empty() && tests.size() <= MaxTests && "a run measures 1 to MaxTests tests");
    for (std::size_t i = 0; i < tests.size(); ++i) {
        assert(StateCode(tests[i].State) == static_cast<std::int32_t>(i) + 1 &&
               "the tests are in the order of their states");
    }
}

const frmMain::MeasuringTest* frmMain::TestOfState(RunState state) const {
    const std::int32_t k = StateCode(state);
    if (k < 1 || static_cast<std::size_t>(k) > Tests.size()) return nullptr;
    return &Tests[static_cast<std::size_t>(k - 1)];
}

RunState frmMain::NextState(RunState state) const {
    const std::int32_t k = StateCode(state);
    return static_cast<std::size_t>(k) < Tests.size() ? TestState(k + 1) : RunState::RunFinished;
}

void frmMain::StartUp() {
    Platform.ShowSurface();
    HoverItem = -1;
    // Formed in double, kept at single precision: the deadline has the clock's own resolution.
    MainLoop.Deadline = static_cast<float>(static_cast<double>(ReadClock()) + StartDelaySeconds);
    ReadHighScore();
    MainLoop.Total = 0;
}

void frmMain::Load() {
    StartUp();
    for (;;) RunPass();
}

void frmMain::RunPass() {
    Platform.PumpEvents(*this);
    if (State == RunState::Menu) {
        MenuWait();
        DrawMenu();
    } else if (State == RunState::RunFinished) {
        FinishRun();
    } else if (const MeasuringTest* test = TestOfState(State)) {
        (this->*test->Slice)(MainLoop.Deadline);  // one slice of the test
    }
    // No state sets another code; in one the panel and the present still run.
    DrawResultsPanel();
    Platform.Present(Image());
}

void frmMain::MenuWait() {
    // Spins without sleeping; the pointer handlers run inside the pump.
    for (;;) {
        Platform.PumpEvents(*this);
        if (ClockPassed(MainLoop.Deadline)) break;
    }
    // From 32768 s on the step is lost in the rounding and the deadline equals the reading.
    MainLoop.Deadline = static_cast<float>(static_cast<double>(ReadClock()) + MenuRedrawSeconds);
}

void frmMain::BeginRun() {
    // Every counter of a test, also those that no test of this program uses.
    for (std::size_t i = 1; i < CounterSlots; ++i) {
        OpCount[i] = 0;
        SliceCount[i] = 0;
    }
    SliceSamples.assign(Tests.size(), {});
    State = Tests.front().State;
    // The last reading is that of the menu wait in (or just after) which the press arrived: the
    // time of START, for the run's length.
    RunStartSeconds = Platform.ReadingSeconds();
    RunStartWidth = SurfaceWidth(*this);
    RunStartHeight = SurfaceHeight(*this);
    RunResized = false;
    Platform.RunStarting();
}

void frmMain::Resized(int width, int height) {
    // A run measured on two sizes compares with neither: its record says so.
    if (State != RunState::Menu && State != RunState::RunFinished &&
        (width != SurfaceWidth(*this) || height != SurfaceHeight(*this))) {
        RunResized = true;
    }
    Resize(width, height);
}
