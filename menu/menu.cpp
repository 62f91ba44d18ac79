// The start menu: its drawing, the hover highlight and the commands START, VERSION and EXIT.
#include <cstdint>
#include <string>

#include "app/frm_main.hpp"
#include "platform/services.hpp"

void frmMain::DrawMenu() {
    ClearSurface();

    // The anchor puts the 200 x 320 block of logo and items in the middle of the window.
    // Integer division truncates toward zero, also for a window under 320 pixels high.
    const std::int32_t x =
        RoundToLong(SurfaceWidth()) / 2 - RoundToLong(::SurfaceWidth(picLogo)) / 2;
    const std::int32_t y = RoundToLong(SurfaceHeight()) / 2 -
                           RoundToLong(::SurfaceHeight(picLogo)) / 2 -
                           RoundToLong(::SurfaceHeight(picmenu)) / 2;

    BitBlt(DeviceContext(), x, y, 200, 200, ::DeviceContext(picLogo), 0, 0, SRCCOPY);
    BitBlt(DeviceContext(), x, y + 200, 200, 120, ::DeviceContext(picmenu), 0, 0, SRCCOPY);

    // Each rectangle is one pixel wider and higher than its item: all four bounds belong to it.
    for (std::int32_t i = 0; i < 3; ++i) {
        MenuItemRect& rect = MenuRects[i];
        rect.Left = x;
        rect.Right = x + 200;
        rect.Top = y + 200 + 40 * i;
        rect.Bottom = rect.Top + 40;
    }

    // No colour is set: the results panel leaves InkColor white and TextSize 10.
    TextX = x;
    TextY = y + 320;
    PrintText("High Score");
    TextX = x;
    TextY = y + 330;
    TextSize = 20;
    PrintText(HighScore);
    TextSize = 10;

    if (HoverItem >= 0) {
        BitBlt(DeviceContext(), x, y + 200 + 40 * HoverItem, 200, 40, ::DeviceContext(picmenu), 200,
               40 * HoverItem, SRCCOPY);
    }
}

bool frmMain::PointInRect(std::int32_t x, std::int32_t y, const MenuItemRect& rect) {
    return rect.Left <= x && x <= rect.Right && rect.Top <= y && y <= rect.Bottom;
}

void frmMain::MouseMove(int /*Button*/, int /*Shift*/, float X, float Y) {
    HoverItem = -1;
    // A later match overwrites an earlier one: on a shared row the lower item wins.
    for (std::int32_t i = 0; i < 3; ++i) {
        if (PointInRect(RoundToLong(X), RoundToLong(Y), MenuRects[i])) HoverItem = i;
    }
}

void frmMain::MouseDown(int Button, int Shift, float X, float Y) {
    // Any button: the press acts on the item under the pointer even with no move reported.
    MouseMove(Button, Shift, X, Y);
    if (State != 0) return;  // during a run a press only moves the highlight

    switch (HoverItem) {
        case 0:  // START
            for (std::int32_t i = 1; i <= 15; ++i) {
                OpCount[i] = 0;
                SliceCount[i] = 0;
            }
            State = 1;
            // The last reading is that of the menu wait in (or just after) which the press
            // arrived: the time of START, for the run's length.
            RunStartReading = LastClockReading;
            break;
        case 1: {  // VERSION
            const VersionNumbers version = AppVersion();
            const BoxClosed closed = services.MessageBox(
                "MIRDOVA VERSION " + IntegerText(version.Major) + "." + IntegerText(version.Minor) +
                    "." + IntegerText(version.Revision),
                MB_OK);
            if (closed == BoxClosed::CloseRequested) services.EndProgram();
            break;
        }
        case 2:  // EXIT
            services.EndProgram();
        default:
            break;
    }
}
