// The start menu: its drawing, the hover highlight and the commands START, VERSION and EXIT.
#include <cstdint>
#include <string>

#include "app/frm_main.hpp"
#include "assets/art/picture_layout.hpp"
#include "system/numbers.hpp"
#include "system/program.hpp"
#include "system/services.hpp"

using namespace pictures;

namespace {

// Rows of the menu's block below its anchor: the logo at the top, the items under it, then the
// label of the high score and the high score itself.
constexpr std::int32_t ItemsTop = LogoSize;
constexpr std::int32_t LabelTop = ItemsTop + MenuStripHeight;
constexpr std::int32_t HighScoreTop = LabelTop + 10;  // a line of the label below it

// The items by their index, which is also their row in picmenu.
enum MenuItem : std::int32_t { StartItem = 0, VersionItem = 1, ExitItem = 2 };

}  // namespace

void frmMain::DrawMenu() {
    ClearSurface();

    // The anchor puts the block of logo and items in the middle of the window. Integer division
    // truncates toward zero, also for a window lower than the block.
    const std::int32_t x =
        RoundToLong(SurfaceWidth(*this)) / 2 - RoundToLong(SurfaceWidth(picLogo)) / 2;
    const std::int32_t y = RoundToLong(SurfaceHeight(*this)) / 2 -
                           RoundToLong(SurfaceHeight(picLogo)) / 2 -
                           RoundToLong(SurfaceHeight(picmenu)) / 2;

    // The sizes are the layout's, not those of the pictures in picLogo and picmenu.
    BitBlt(DeviceContext(*this), x, y, LogoSize, LogoSize, DeviceContext(picLogo), 0, 0, SRCCOPY);
    BitBlt(DeviceContext(*this), x, y + ItemsTop, MenuCellWidth, MenuStripHeight,
           DeviceContext(picmenu), 0, 0, SRCCOPY);

    // Each rectangle is one pixel wider and higher than its item: all four bounds belong to it.
    for (std::int32_t i = 0; i < MenuItems; ++i) {
        MenuItemRect& rect = MenuRects[i];
        rect.Left = x;
        rect.Right = x + MenuCellWidth;
        rect.Top = y + ItemsTop + MenuCellHeight * i;
        rect.Bottom = rect.Top + MenuCellHeight;
    }

    // No ink and no size is set for the label: both are PanelLeavesBehind, from the panel of the
    // pass before. The size goes back to it after the number, for the panel after the menu.
    TextX = x;
    TextY = y + LabelTop;
    PrintText("High Score");
    TextX = x;
    TextY = y + HighScoreTop;
    TextSize = HighScoreTextSize;
    PrintText(HighScore);
    TextSize = PanelLeavesBehind.TextSize;

    if (HoverItem >= 0) {
        BitBlt(DeviceContext(*this), x, y + ItemsTop + MenuCellHeight * HoverItem, MenuCellWidth,
               MenuCellHeight, DeviceContext(picmenu), HighlightedColumn,
               MenuCellHeight * HoverItem, SRCCOPY);
    }
}

bool frmMain::PointInRect(std::int32_t x, std::int32_t y, const MenuItemRect& rect) {
    return rect.Left <= x && x <= rect.Right && rect.Top <= y && y <= rect.Bottom;
}

void frmMain::MouseMove(int /*Button*/, int /*Shift*/, float X, float Y) {
    HoverItem = -1;
    // A later match overwrites an earlier one: on a shared row the lower item wins.
    for (std::int32_t i = 0; i < MenuItems; ++i) {
        if (PointInRect(RoundToLong(X), RoundToLong(Y), MenuRects[i])) HoverItem = i;
    }
}

void frmMain::MouseDown(int Button, int Shift, float X, float Y) {
    // Any button: the press acts on the item under the pointer even with no move reported.
    MouseMove(Button, Shift, X, Y);
    if (State != RunState::Menu) return;  // during a run a press only moves the highlight

    switch (HoverItem) {
        case StartItem:
            BeginRun();
            break;
        case VersionItem: {
            const VersionNumbers version = AppVersion();
            const BoxClosed closed = Platform.MessageBox(
                "MIRDOVA VERSION " + IntegerText(version.Major) + "." + IntegerText(version.Minor) +
                    "." + IntegerText(version.Revision),
                MB_OK);
            if (closed == BoxClosed::CloseRequested) Platform.EndProgram();
            break;
        }
        case ExitItem:
            Platform.EndProgram();
        default:
            break;
    }
}
