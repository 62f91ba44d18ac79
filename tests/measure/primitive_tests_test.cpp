// Tests 1 to 5: the random values each operation draws, in their order, and what they draw.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "app/frm_main.hpp"
#include "support/fake_services.hpp"
#include "support/picture_checks.hpp"

namespace {

constexpr Pixel Background = 0x123456;

struct PrimitiveCase {
    const char* Name;
    void (frmMain::*Slice)(float&);
    RunState K;
    std::deque<double> Randoms;  // the values of every operation drawn, in order
    int Operations;              // drawn in the slice; all but the last are counted
    // The pixel expected at (x, y) of the 16 x 8 window over the background.
    std::function<Pixel(int x, int y)> Expected;
};

// Colours: 0.5 x 16777215 = 8388607.5 goes to the even 8388608 = COLORREF 0x800000 (blue 128);
// 0.25 x 16777215 = 4194303.75 -> 0x400000 (blue 64); 0.75 x 16777215 = 12582911.25 ->
// 0xBFFFFF (red 255, green 255, blue 191).
const PrimitiveCase primitiveCases[] = {
    {"horizontal line: colour, then row 0.5 x 8 = 4",
     &frmMain::TestHorizontalLines,
     RunState::HorizontalLines,
     {0.5, 0.5},
     1,
     [](int, int y) { return y == 4 ? Pixel{0x000080} : Background; }},
    {"horizontal line at r = 0: black row 0",
     &frmMain::TestHorizontalLines,
     RunState::HorizontalLines,
     {0.0, 0.0},
     1,
     [](int, int y) { return y == 0 ? Pixel{0x000000} : Background; }},
    {"horizontal line at row H, below the window, still counted",
     &frmMain::TestHorizontalLines,
     RunState::HorizontalLines,
     {0.5, 0.99999, 0.5, 0.99999, 0.5, 0.99999},
     3,
     [](int, int) { return Background; }},
    {"vertical line: colour, then column 0.75 x 16 = 12",
     &frmMain::TestVerticalLines,
     RunState::VerticalLines,
     {0.25, 0.75},
     1,
     [](int x, int) { return x == 12 ? Pixel{0x000040} : Background; }},
    {"vertical line at column W, right of the window, still counted",
     &frmMain::TestVerticalLines,
     RunState::VerticalLines,
     {0.25, 0.99999, 0.25, 0.99999},
     2,
     [](int, int) { return Background; }},
    {"point: colour, row 0.5 x 8 = 4, column 0.125 x 16 = 2",
     &frmMain::TestPoints,
     RunState::Points,
     {0.75, 0.5, 0.125},
     1,
     [](int x, int y) { return x == 2 && y == 4 ? Pixel{0xFFFFBF} : Background; }},
    {"box: colour, y1 = 1, x1 = 12, y2 = 4, x2 = 10",
     &frmMain::TestBoxes,
     RunState::Boxes,
     {0.75, 0.125, 0.75, 0.5, 0.625},
     1,
     [](int x, int y) {
         return x >= 10 && x <= 12 && y >= 1 && y <= 4 ? Pixel{0xFFFFBF} : Background;
     }},
};

TEST(PrimitiveTests, DrawTheirRandomValuesInOrderAndCountEveryOperation) {
    for (const PrimitiveCase& c : primitiveCases) {
        SCOPED_TRACE(c.Name);
        FakeServices fake;
        frmMain window(fake, 16, 8);
        window.Image().Fill(Background);
        window.State = c.K;
        fake.RandomScript = c.Randoms;
        // Readings 100, 101, ... against a deadline that the reading of the last operation
        // passes.
        fake.ClockNow = 100.0;
        fake.ClockStep = 1.0;
        float deadline = 100.0f + static_cast<float>(c.Operations) - 2.0f;

        (window.*c.Slice)(deadline);

        EXPECT_EQ(window.OpCount[StateCode(c.K)], c.Operations - 1);
        EXPECT_TRUE(fake.RandomScript.empty());
        EXPECT_EQ(WrongPixels(window.Image(), c.Expected), 0);
    }
}

// The outline's ink is the one that the results panel of the pass before left behind.
TEST(PrimitiveTests, CirclesAreFilledWithTheirRandomColourAndOutlinedInThePanelsInk) {
    FakeServices fake;
    frmMain window(fake, 16, 8);
    window.InkColor = colours::Red.Colorref();
    window.DrawResultsPanel();
    window.Image().Fill(Background);
    window.State = RunState::Circles;
    window.BrushSolid = false;
    // Fill 0.25 -> blue 64; row 0.5 x 8 = 4; column 0.375 x 16 = 6; radius 0.02 x 100 = 2.
    fake.RandomScript = {0.25, 0.5, 0.375, 0.02};
    fake.ClockNow = 100.0;
    float deadline = 99.0f;

    window.TestCircles(deadline);

    EXPECT_TRUE(window.BrushSolid);
    EXPECT_EQ(window.BrushColor, 0x400000u);
    const Picture& image = window.Image();
    EXPECT_EQ(image.At(6, 4), 0x000040u);  // the centre, filled
    EXPECT_EQ(image.At(8, 4), 0xFFFFFFu);  // outline, 2 right of the centre
    EXPECT_EQ(image.At(6, 2), 0xFFFFFFu);  // outline, 2 above
    EXPECT_EQ(image.At(4, 4), 0xFFFFFFu);  // outline, 2 left
    EXPECT_EQ(image.At(9, 4), Background);
    EXPECT_EQ(image.At(6, 1), Background);
    EXPECT_EQ(image.At(3, 7), Background);
}

TEST(PrimitiveTests, PointsDrawTheNthSliceWithPenWidthNAndWidthOneBetweenSlices) {
    FakeServices fake;
    frmMain window(fake, 16, 8);
    window.State = RunState::Points;
    std::vector<int> widths;
    fake.OnRandom = [&] { widths.push_back(window.PenWidth); };
    // Readings 1, 2, 3, ...: each slice counts two points against a deadline one step ahead
    // of its first reading, and draws three.
    fake.ClockNow = 1.0;
    fake.ClockStep = 1.0;
    for (int n = 1; n <= 20; ++n) {
        SCOPED_TRACE(n);
        float deadline = static_cast<float>(fake.ClockNow) + 1.0f;
        widths.clear();
        window.TestPoints(deadline);
        EXPECT_EQ(widths, std::vector<int>(9, n));
        EXPECT_EQ(window.PenWidth, 1);
        EXPECT_EQ(window.State, n < 20 ? RunState::Points : RunState::Boxes);
    }
    EXPECT_EQ(window.OpCount[3], 40);
}

}  // namespace
