// Tests 1 to 5: lines, points, boxes and circles at random places in random colours.
#include <cstdint>

#include "app/frm_main.hpp"
#include "measure/slice_protocol.hpp"
#include "measure/test_values.hpp"
#include "system/numbers.hpp"
#include "system/services.hpp"

void frmMain::TestHorizontalLines(float& Deadline) {
    RunSlice(Deadline, [this] {
        const std::uint32_t colour = ColourOf(DrawRandom());
        const std::int32_t y = RoundToLong(DrawRandom() * SurfaceHeight(*this));
        DrawLine(0, y, SurfaceWidth(*this), y, colour);
    });
}

void frmMain::TestVerticalLines(float& Deadline) {
    RunSlice(Deadline, [this] {
        const std::uint32_t colour = ColourOf(DrawRandom());
        const std::int32_t x = RoundToLong(DrawRandom() * SurfaceWidth(*this));
        DrawLine(x, 0, x, SurfaceHeight(*this), colour);
    });
}

void frmMain::TestPoints(float& Deadline) {
    // Each slice draws with the pen width of its number (PenWidthOfSlice).
    RunSlice(Deadline, [this] {
        const std::uint32_t colour = ColourOf(DrawRandom());
        const std::int32_t y = RoundToLong(DrawRandom() * SurfaceHeight(*this));
        const std::int32_t x = RoundToLong(DrawRandom() * SurfaceWidth(*this));
        DrawPoint(x, y, colour);
    });
}

void frmMain::PenWidthOfSlice() {
    PenWidth = SliceCount[StateCode(State)] + 1;
}

// The pen width holds only inside the points' slices: everything else draws with width 1.
void frmMain::PenWidthToOne() {
    PenWidth = 1;
}

void frmMain::TestBoxes(float& Deadline) {
    RunSlice(Deadline, [this] {
        const std::uint32_t colour = ColourOf(DrawRandom());
        const std::int32_t y1 = RoundToLong(DrawRandom() * SurfaceHeight(*this));
        const std::int32_t x1 = RoundToLong(DrawRandom() * SurfaceWidth(*this));
        const std::int32_t y2 = RoundToLong(DrawRandom() * SurfaceHeight(*this));
        const std::int32_t x2 = RoundToLong(DrawRandom() * SurfaceWidth(*this));
        FillBox(x1, y1, x2, y2, colour);
    });
}

void frmMain::TestCircles(float& Deadline) {
    // The outline takes InkColor, which no test sets: the results panel leaves it as
    // PanelLeavesBehind says (white).
    RunSlice(Deadline, [this] {
        const std::uint32_t fill = ColourOf(DrawRandom());
        const std::int32_t y = RoundToLong(DrawRandom() * SurfaceHeight(*this));
        const std::int32_t x = RoundToLong(DrawRandom() * SurfaceWidth(*this));
        const std::int32_t radius = RoundToLong(DrawRandom() * MaxRadius);
        BrushColor = fill;
        DrawCircle(x, y, radius);
    });
}

// Nothing switches it off again: it stays on after the test.
void frmMain::BrushSolidOn() {
    BrushSolid = true;
}
