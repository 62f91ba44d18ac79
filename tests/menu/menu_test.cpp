// The start menu: its layout, the hit rectangles, the highlight, the high score and the
// commands.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "app/frm_main.hpp"
#include "assets/art/picture_layout.hpp"
#include "support/fake_services.hpp"
#include "support/picture_checks.hpp"

namespace {

constexpr Pixel LogoTag = 0x800000;
constexpr Pixel StripTag = 0x400000;

struct LayoutCase {
    int Width, Height;
    std::int32_t X, Y;  // the anchor, worked out by hand
    std::int32_t Hover;
};

const LayoutCase layoutCases[] = {
    {1024, 768, 412, 224, -1},
    {1024, 768, 412, 224, 1},
    {401, 300, 100, -10, 2},  // under 320 high: the logo's top is cut off
    {400, 99, 100, -111, 0},
};

TEST(DrawMenu, PlacesLogoItemsRectanglesAndHighlightAroundTheAnchor) {
    for (const LayoutCase& c : layoutCases) {
        SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height) + " hover " +
                     std::to_string(c.Hover));
        FakeServices fake;
        frmMain window(fake, c.Width, c.Height);
        window.picLogo = Pattern(pictures::LogoSize, pictures::LogoSize, LogoTag);
        window.picmenu = Pattern(pictures::MenuStripWidth, pictures::MenuStripHeight, StripTag);
        window.Image().Fill(0x123456);
        window.HoverItem = c.Hover;

        window.DrawMenu();

        for (std::int32_t i = 0; i < 3; ++i) {
            const MenuItemRect& rect = window.MenuRects[i];
            EXPECT_EQ(rect.Left, c.X);
            EXPECT_EQ(rect.Right, c.X + 200);
            EXPECT_EQ(rect.Top, c.Y + 200 + 40 * i);
            EXPECT_EQ(rect.Bottom, c.Y + 240 + 40 * i);
        }
        // Every pixel above the texts: the logo, the items (one highlighted), black elsewhere.
        int wrong = 0;
        for (int py = 0; py < c.Height && py < c.Y + 320; ++py) {
            for (int px = 0; px < c.Width; ++px) {
                const int lx = px - c.X;
                const int ly = py - c.Y;
                Pixel expected = 0;
                if (lx >= 0 && lx < 200 && ly >= 0 && ly < 200) {
                    expected = LogoTag | static_cast<Pixel>(lx << 8 | ly);
                } else if (lx >= 0 && lx < 200 && ly >= 200 && ly < 320) {
                    const int row = ly - 200;
                    const bool lit = c.Hover >= 0 && row / 40 == c.Hover;
                    expected = StripTag | static_cast<Pixel>((lx + (lit ? 200 : 0)) << 8 | row);
                }
                if (window.Image().At(px, py) != expected && wrong++ < 5) {
                    ADD_FAILURE() << "pixel (" << px << ", " << py << ") is " << std::hex
                                  << window.Image().At(px, py) << ", expected " << expected;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(window.TextSize, 10);
    }
}

struct HitCase {
    const char* Name;
    float X, Y;
    std::int32_t Hover;
};

// 1024 x 768: anchor (412, 224); START rows 424-464, VERSION 464-504, EXIT 504-544.
const HitCase hitCases[] = {
    {"START's top-left corner", 412, 424, 0},
    {"column x + 200 still selects", 612, 430, 0},
    {"row y + 240, shared: VERSION", 612, 464, 1},
    {"row y + 280, shared: EXIT", 500, 504, 2},
    {"row y + 320, the label's top: EXIT", 500, 544, 2},
    {"column x - 1", 411, 430, -1},
    {"row y + 199, the logo's bottom", 500, 423, -1},
    {"row y + 321", 500, 545, -1},
    {"411.5 goes to 412", 411.5f, 430, 0},
    {"410.5 goes to 410", 410.5f, 430, -1},
    {"463.5 goes to 464: VERSION", 500, 463.5f, 1},
};

TEST(MenuPointer, HoverFollowsTheRectanglesAndPressesDoToo) {
    FakeServices fake;
    frmMain window(fake, 1024, 768);
    window.DrawMenu();
    window.State = RunState::Circles;  // a run: presses only move the highlight
    for (const HitCase& c : hitCases) {
        SCOPED_TRACE(c.Name);
        window.HoverItem = 7;
        window.MouseMove(0, 0, c.X, c.Y);
        EXPECT_EQ(window.HoverItem, c.Hover);
        window.HoverItem = 7;
        window.MouseDown(LeftButton, 0, c.X, c.Y);
        EXPECT_EQ(window.HoverItem, c.Hover);
    }
    EXPECT_EQ(window.State, RunState::Circles);
    EXPECT_TRUE(fake.Messages.empty());
}

TEST(MenuPointer, BeforeTheFirstMenuFrameOnlyTheOriginHitsAndItIsExit) {
    FakeServices fake;
    frmMain window(fake, 1024, 768);
    for (const HitCase& c : {HitCase{"origin", 0, 0, 2}, HitCase{"0.4 rounds to 0", 0.4f, 0, 2},
                             HitCase{"right of it", 1, 0, -1}, HitCase{"below it", 0, 1, -1}}) {
        SCOPED_TRACE(c.Name);
        window.MouseMove(0, 0, c.X, c.Y);
        EXPECT_EQ(window.HoverItem, c.Hover);
    }
    EXPECT_THROW(window.MouseDown(RightButton, 0, 0, 0), ProgramEnded);
}

class MenuCommands : public ::testing::Test {
protected:
    MenuCommands() {
        window_.DrawMenu();  // anchor (412, 224)
        window_.OpCount.fill(3);
        window_.SliceCount.fill(4);
    }
    FakeServices fake_;
    frmMain window_{fake_, 1024, 768};
};

TEST_F(MenuCommands, StartByAnyButtonClearsTheCountersAndBeginsARun) {
    for (const int button : {LeftButton, MiddleButton, RightButton}) {
        SCOPED_TRACE(button);
        window_.State = RunState::Menu;
        window_.OpCount.fill(3);
        window_.SliceCount.fill(4);
        window_.MouseDown(button, 0, 500, 440);
        EXPECT_EQ(window_.State, RunState::HorizontalLines);
        EXPECT_EQ(window_.HoverItem, 0);
        std::array<std::int32_t, frmMain::CounterSlots> ops{};
        ops[0] = 3;
        std::array<std::int32_t, frmMain::CounterSlots> slices{};
        slices[0] = 4;
        EXPECT_EQ(window_.OpCount, ops);
        EXPECT_EQ(window_.SliceCount, slices);
    }
}

TEST_F(MenuCommands, APressDuringARunOnlyMovesTheHighlightWhichTheNextMenuShows) {
    window_.State = RunState::Boxes;
    window_.MouseDown(LeftButton, 0, 500, 440);  // START
    window_.MouseDown(LeftButton, 0, 500, 480);  // VERSION
    EXPECT_EQ(window_.State, RunState::Boxes);
    EXPECT_EQ(window_.OpCount[1], 3);
    EXPECT_TRUE(fake_.Messages.empty());
    EXPECT_EQ(window_.HoverItem, 1);

    window_.picmenu = Pattern(pictures::MenuStripWidth, pictures::MenuStripHeight, StripTag);
    window_.State = RunState::Menu;  // the run ended
    window_.DrawMenu();
    // VERSION's row in the strip's right column: strip (300, 60) lands at (512, 484).
    EXPECT_EQ(window_.Image().At(512, 484), StripTag | 300u << 8 | 60u);
    EXPECT_EQ(window_.Image().At(512, 444), StripTag | 100u << 8 | 20u);
}

TEST_F(MenuCommands, VersionShowsTheVersionWithoutIcon) {
    window_.MouseDown(MiddleButton, 0, 500, 480);
    ASSERT_EQ(fake_.Messages.size(), 1u);
    EXPECT_EQ(fake_.Messages[0].Text, "MIRDOVA VERSION 0.0.1");
    EXPECT_EQ(fake_.Messages[0].Style, MB_OK);
    EXPECT_EQ(window_.State, RunState::Menu);
    EXPECT_EQ(fake_.EndCalls, 0);

    // Closing the window while the box is open ends the program, as EXIT does.
    fake_.BoxClosing = BoxClosed::CloseRequested;
    EXPECT_THROW(window_.MouseDown(LeftButton, 0, 500, 480), ProgramEnded);
    EXPECT_EQ(fake_.EndCalls, 1);
    EXPECT_TRUE(fake_.SettingWrites.empty());
}

TEST_F(MenuCommands, ExitEndsTheProgramAndAPressOutsideDoesNothing) {
    window_.MouseDown(LeftButton, 0, 100, 100);
    EXPECT_EQ(window_.HoverItem, -1);
    EXPECT_EQ(window_.State, RunState::Menu);
    EXPECT_EQ(window_.OpCount[1], 3);
    EXPECT_TRUE(fake_.Messages.empty());

    EXPECT_THROW(window_.MouseDown(LeftButton, 0, 500, 520), ProgramEnded);
    EXPECT_EQ(fake_.EndCalls, 1);
}

// The label and the high score as a 400 x 400 window's menu (anchor (100, 40)) prints them,
// printed on a plain surface in the ink, with the label at the size.
Picture MenuTexts(std::uint32_t ink, double label_size, const char* number) {
    Surface reference(400, 400);
    reference.ClearSurface();
    reference.InkColor = ink;
    reference.TextSize = label_size;
    reference.TextX = 100;
    reference.TextY = 360;
    reference.PrintText("High Score");
    reference.TextY = 370;
    reference.TextSize = 20;
    reference.PrintText(number);
    return reference.Image();
}

bool SameTextRows(const Picture& image, const Picture& reference) {
    for (int y = 360; y < 400; ++y) {
        for (int x = 0; x < 400; ++x) {
            if (image.At(x, y) != reference.At(x, y)) return false;
        }
    }
    return true;
}

// The number with a blank (or its minus sign) in front and a blank behind.
TEST(DrawMenu, HighScoreIsPrintedByTheNumberRuleUnderTheLabel) {
    struct Case {
        std::int32_t Score;
        const char* AsText;
        const char* WrongText;
    };
    for (const Case c :
         {Case{0, " 0 ", "0"}, Case{-5, "-5 ", " 5 "}, Case{1234, " 1234 ", "1234"}}) {
        SCOPED_TRACE(c.Score);
        FakeServices fake;
        frmMain window(fake, 400, 400);
        window.HighScore = c.Score;
        window.HoverItem = -1;
        window.DrawMenu();

        const std::uint32_t white = colours::White.Colorref();
        EXPECT_TRUE(SameTextRows(window.Image(), MenuTexts(white, 10, c.AsText)));
        EXPECT_FALSE(SameTextRows(window.Image(), MenuTexts(white, 10, c.WrongText)));
    }
}

// The menu sets no ink, and no size before its label: after a panel its texts come out in what
// the panel leaves behind, in the first frame (no panel before it) in the window's own. It ends
// with the panel's size again, for the panel after it.
TEST(DrawMenu, PrintsInTheInkAndSizeThatThePanelLeavesBehind) {
    struct Case {
        const char* Name;
        bool PanelBefore;
        std::uint32_t Ink;  // as the window has them before the panel or the menu
        double LabelSize;
        std::uint32_t ExpectedInk;
        double ExpectedLabelSize;
    };
    const std::uint32_t red = colours::Red.Colorref(), blue = colours::Blue.Colorref();
    const Case cases[] = {
        {"after a panel", true, red, 30, frmMain::PanelLeavesBehind.InkColor,
         frmMain::PanelLeavesBehind.TextSize},
        {"the first frame", false, blue, 14, blue, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FakeServices fake;
        frmMain window(fake, 400, 400);
        window.HoverItem = -1;
        window.InkColor = c.Ink;
        window.TextSize = c.LabelSize;
        if (c.PanelBefore) window.DrawResultsPanel();

        window.DrawMenu();

        EXPECT_TRUE(
            SameTextRows(window.Image(), MenuTexts(c.ExpectedInk, c.ExpectedLabelSize, " 0 ")));
        EXPECT_EQ(window.InkColor, c.ExpectedInk);
        EXPECT_EQ(window.TextSize, frmMain::PanelLeavesBehind.TextSize);
    }
}

}  // namespace
