// The window object's start-up, the main loop with its run-state dispatch, and the menu wait.
#include "app/frm_main.hpp"

#include "assets/pictures.hpp"

frmMain::frmMain(Services& services, int width, int height)
    : Surface(width, height),
      picLogo(LogoPicture()),
      picmenu(MenuPicture()),
      picSprite(SpritePicture()),
      services(services) {}

void frmMain::StartUp() {
    services.ShowSurface();
    HoverItem = -1;
    // Formed in double, kept at single precision: the deadline has the clock's own resolution.
    Deadline = static_cast<float>(static_cast<double>(ReadClock()) + StartDelaySeconds);
    ReadHighScore();
    Total = 0;
}

void frmMain::Load() {
    StartUp();
    for (;;) RunPass();
}

void frmMain::RunPass() {
    services.PumpEvents(*this);
    switch (State) {
        case 0:
            MenuWait();
            DrawMenu();
            break;
        case 1:
            TestHorizontalLines(Deadline);
            break;
        case 2:
            TestVerticalLines(Deadline);
            break;
        case 3:
            TestPoints(Deadline);
            break;
        case 4:
            TestBoxes(Deadline);
            break;
        case 5:
            TestCircles(Deadline);
            break;
        case 6:
            TestLogoBlit(Deadline);
            break;
        case 7:
            TestSpriteBlit(Deadline);
            break;
        case 8:
            TestAnimation(Deadline);
            break;
        case 99:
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
        if (ClockPassed(Deadline)) break;
    }
    // From 32768 s on the step is lost in the rounding and the deadline equals the reading.
    Deadline = static_cast<float>(static_cast<double>(ReadClock()) + MenuRedrawSeconds);
}

void frmMain::Resized(int width, int height) {
    Resize(width, height);
}
