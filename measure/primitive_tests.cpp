// Tests 1 to 5: lines, points, boxes and circles at random places in random colours.
#include <cstdint>

#include "app/frm_main.hpp"
#include "measure/slice_protocol.hpp"
#include "platform/services.hpp"

namespace {

constexpr double ColourScale = 16777215.0;  // r x this, rounded: black to white

// The drawing colour of a random value.
inline std::uint32_t ColourOf(double r) {
    return static_cast<std::uint32_t>(RoundToLong(r * ColourScale));
}

}  // namespace

void frmMain::TestHorizontalLines(float& Deadline) {
    RunSlice(
        1, 2, Deadline, [] {},
        [this] {
            const std::uint32_t colour = ColourOf(DrawRandom());
            const std::int32_t y = RoundToLong(DrawRandom() * SurfaceHeight());
            DrawLine(0, y, SurfaceWidth(), y, colour);
        });
}

void frmMain::TestVerticalLines(float& Deadline) {
    RunSlice(
        2, 3, Deadline, [] {},
        [this] {
            const std::uint32_t colour = ColourOf(DrawRandom());
            const std::int32_t x = RoundToLong(DrawRandom() * SurfaceWidth());
            DrawLine(x, 0, x, SurfaceHeight(), colour);
        });
}

void frmMain::TestPoints(float& Deadline) {
    // The n-th slice draws with pen width n; the protocol sets it back to 1 when the slice ends.
    RunSlice(
        3, 4, Deadline, [this] { PenWidth = SliceCount[3] + 1; },
        [this] {
            const std::uint32_t colour = ColourOf(DrawRandom());
            const std::int32_t y = RoundToLong(DrawRandom() * SurfaceHeight());
            const std::int32_t x = RoundToLong(DrawRandom() * SurfaceWidth());
            DrawPoint(x, y, colour);
        });
}

void frmMain::TestBoxes(float& Deadline) {
    RunSlice(
        4, 5, Deadline, [] {},
        [this] {
            const std::uint32_t colour = ColourOf(DrawRandom());
            const std::int32_t y1 = RoundToLong(DrawRandom() * SurfaceHeight());
            const std::int32_t x1 = RoundToLong(DrawRandom() * SurfaceWidth());
            const std::int32_t y2 = RoundToLong(DrawRandom() * SurfaceHeight());
            const std::int32_t x2 = RoundToLong(DrawRandom() * SurfaceWidth());
            FillBox(x1, y1, x2, y2, colour);
        });
}

void frmMain::TestCircles(float& Deadline) {
    // The outline takes InkColor, which the results panel leaves white.
    RunSlice(
        5, 6, Deadline, [this] { BrushSolid = true; },
        [this] {
            const std::uint32_t fill = ColourOf(DrawRandom());
            const std::int32_t y = RoundToLong(DrawRandom() * SurfaceHeight());
            const std::int32_t x = RoundToLong(DrawRandom() * SurfaceWidth());
            const std::int32_t radius = RoundToLong(DrawRandom() * 100.0);
            BrushColor = fill;
            DrawCircle(x, y, radius);
        });
}
