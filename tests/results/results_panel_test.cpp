// The results panel: its frame and colours, the bars' ends, the labels, the total and what it
// leaves in force.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "app/frm_main.hpp"
#include "base/error.hpp"
#include "support/fake_services.hpp"

namespace {

constexpr Pixel Background = 0x123456;
constexpr Pixel White = colours::White.ToPixel();
constexpr Pixel Black = colours::Black.ToPixel();
constexpr Pixel Face = colours::Grey.ToPixel();        // COLOR_BTNFACE
constexpr Pixel Shadow = colours::DarkGrey.ToPixel();  // COLOR_BTNSHADOW
constexpr Pixel Caption = colours::Navy.ToPixel();     // COLOR_ACTIVECAPTION

class ResultsPanel : public ::testing::Test {
protected:
    ResultsPanel() { window_.Image().Fill(Background); }
    Pixel At(int x, int y) const { return window_.Image().At(x, y); }
    FakeServices fake_;
    frmMain window_{fake_, 300, 240};
};

TEST_F(ResultsPanel, DrawsARaisedFrameWithATitleBar) {
    window_.DrawResultsPanel();
    struct Point {
        int X, Y;
        Pixel Colour;
    };
    const Point points[] = {
        {0, 0, White},          {100, 0, White},
        {199, 0, White},        {0, 100, White},
        {0, 199, White},        {200, 0, Shadow},
        {200, 100, Shadow},     {200, 199, Shadow},
        {0, 200, Shadow},       {100, 200, Shadow},
        {199, 200, Shadow},     {200, 200, Face},  // both shadow lines leave out their end point
        {1, 1, Face},           {1, 100, Face},
        {199, 100, Face},       {100, 19, Face},
        {100, 199, Face},       {199, 199, Face},
        {2, 2, Caption},        {198, 18, Caption},
        {150, 10, Caption},     {2, 20, Black},
        {198, 198, Black},      {150, 150, Black},
        {201, 100, Background}, {100, 201, Background},
        {250, 10, Background},
    };
    for (const Point& p : points) {
        EXPECT_EQ(At(p.X, p.Y), p.Colour) << "(" << p.X << ", " << p.Y << ")";
    }
}

TEST_F(ResultsPanel, WithAllCountsZeroEveryBarIsOneColumnAtSixty) {
    window_.MainLoop.Total = 99;
    window_.DrawResultsPanel();
    EXPECT_EQ(window_.MainLoop.Total, 0);
    for (int i = 1; i <= 8; ++i) {
        SCOPED_TRACE(i);
        for (int y = 10 * i + 42; y <= 10 * i + 48; ++y) EXPECT_EQ(At(60, y), White) << y;
        EXPECT_EQ(At(59, 10 * i + 45), Black);
        EXPECT_EQ(At(61, 10 * i + 45), Black);  // the number begins with a blank
    }
    for (int y = 182; y <= 188; ++y) EXPECT_EQ(At(60, y), White) << y;
    EXPECT_EQ(At(60, 181), Black);
    EXPECT_EQ(At(60, 189), Black);
}

TEST_F(ResultsPanel, BarsEndAtTheirRealLengthAndTheTotalIsTheSum) {
    window_.OpCount[1] = 1500;    // ends at 61.5, which goes to the even 62
    window_.OpCount[4] = 150000;  // ends at 210, past the frame
    window_.OpCount[8] = 138000;  // ends at 198, the frame's inner edge
    window_.OpCount[0] = 777777;  // no test's: not summed
    window_.OpCount[9] = 777777;

    window_.DrawResultsPanel();

    EXPECT_EQ(window_.MainLoop.Total, 289500);
    EXPECT_EQ(At(62, 55), White);
    EXPECT_EQ(At(63, 55), Black);
    EXPECT_EQ(At(198, 125), White);
    EXPECT_EQ(At(199, 125), Face);
    EXPECT_EQ(At(200, 85), White);  // over the shadow line
    EXPECT_EQ(At(210, 85), White);
    EXPECT_EQ(At(211, 85), Background);
    // The total bar ends at 60 + 28.95, which goes to 89.
    EXPECT_EQ(At(89, 185), White);
    EXPECT_EQ(At(90, 185), Black);
    EXPECT_EQ(At(60, 65), White);  // a zero count still has its one column
    EXPECT_EQ(At(61, 65), Black);
}

TEST_F(ResultsPanel, ASumBeyondTheIntegerRangeIsAnError) {
    window_.OpCount[1] = std::numeric_limits<std::int32_t>::max();
    window_.OpCount[2] = 1;
    EXPECT_THROW(window_.DrawResultsPanel(), RunError);
}

// The next steps print and outline in what the panel leaves behind without setting it.
TEST_F(ResultsPanel, LeavesWhiteInkAndSizeTenAsTheNextStepsRelyOn) {
    window_.InkColor = colours::Red.Colorref();
    window_.TextSize = 30;
    window_.DrawResultsPanel();
    EXPECT_EQ(window_.InkColor, 0xFFFFFFu);
    EXPECT_EQ(window_.TextSize, 10);
    EXPECT_EQ(window_.InkColor, frmMain::PanelLeavesBehind.InkColor);
    EXPECT_EQ(window_.TextSize, frmMain::PanelLeavesBehind.TextSize);
    EXPECT_EQ(window_.PenWidth, 1);
}

TEST_F(ResultsPanel, LabelsHaveNoBlanksAndTheTextsAreWhite) {
    window_.InkColor = colours::Blue.Colorref();
    window_.TextSize = 10;
    window_.DrawResultsPanel();

    // The title is white over the caption: some pixel has full red and green.
    bool white_title = false;
    for (int y = 4; y < 18; ++y) {
        for (int x = 4; x < 100; ++x) white_title = white_title || At(x, y) == White;
    }
    EXPECT_TRUE(white_title);

    // The labels as one plain text each, printed on black in the same place.
    struct Label {
        const char* Text;
        int Top;
    };
    for (const Label label : {Label{"Test(1):", 50}, Label{"Total:", 180}}) {
        SCOPED_TRACE(label.Text);
        Surface reference(300, 240);
        reference.ClearSurface();
        reference.InkColor = colours::White.Colorref();
        reference.TextSize = 10;
        reference.TextX = 10;
        reference.TextY = label.Top;
        reference.PrintText(label.Text);
        int wrong = 0;
        for (int y = label.Top; y < label.Top + 10; ++y) {
            for (int x = 2; x < 60; ++x) wrong += At(x, y) != reference.Image().At(x, y);
        }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
