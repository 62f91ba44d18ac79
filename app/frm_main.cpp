// The window object's start-up, the main loop with its run-state dispatch, and the menu wait.
#include "app/frm_main.hpp"

#include "assets/pictures.hpp"
#include "measure/measuring_tests.hpp"

frmMain::frmMain(Services& platform, int width, int height)
    : Surface(width, height),
      picLogo(LogoPicture()),
      picmenu(MenuPicture()),
      picSprite(SpritePicture()),
      services(platform) {}

void frmMain::StartUp() {
    services.ShowSurface();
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
    services.PumpEvents(*this);
    switch (State) {
        case run_state::Menu:
            MenuWait();
            DrawMenu();
            break;
        case run_state::HorizontalLines:
        case run_state::VerticalLines:
        case run_state::Points:
        case run_state::Boxes:
        case run_state::Circles:
        case run_state::LogoBlit:
        case run_state::SpriteBlit:
        case run_state::Animation:
            (this->*MeasuringTestOf(State).Slice)(MainLoop.Deadline);  // one slice of the test
            break;
        case run_state::RunFinished:
            FinishRun();
            break;
        default:
            break;  // no state sets another code; the panel and the present still run
    }
    DrawResultsPanel();
    services.Present(Image());
}

void frmMain::MenuWait() {
    // Spins without sleeping; the pointer handlers run inside the pump.
    for (;;) {
        services.PumpEvents(*this);
        if (ClockPassed(MainLoop.Deadline)) break;
    }
    // From 32768 s on the step is lost in the rounding and the deadline equals the reading.
    MainLoop.Deadline = static_cast<float>(static_cast<double>(ReadClock()) + MenuRedrawSeconds);
}

void frmMain::BeginRun() {
    for (std::int32_t i = 1; i <= 15; ++i) {
        OpCount[i] = 0;
        SliceCount[i] = 0;
    }
    SliceSamples = {};
    State = run_state::FirstTest;
    // The last reading is that of the menu wait in (or just after) which the press arrived: the
    // time of START, for the run's length.
    RunStartSeconds = services.ReadingSeconds();
    RunStartWidth = SurfaceWidth(*this);
    RunStartHeight = SurfaceHeight(*this);
    RunResized = false;
    services.RunStarting();
}

void frmMain::Resized(int width, int height) {
    // A run measured on two sizes compares with neither: its record says so.
    if (State != run_state::Menu && State != run_state::RunFinished &&
        (width != SurfaceWidth(*this) || height != SurfaceHeight(*this))) {
        RunResized = true;
    }
    Resize(width, height);
}
