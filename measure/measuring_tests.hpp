// The table of the eight measuring tests: the state of each, its slice procedure, the state
// after its last slice, and what its slices set up and restore.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "app/frm_main.hpp"

// One test to two lines, in columns.
// clang-format off
inline constexpr std::array<frmMain::MeasuringTest, frmMain::TestCount> frmMain::MeasuringTests = {{
    // State                     Slice procedure                Next state
    //     Set-up                         Restore                  Slices alike
    {run_state::HorizontalLines, &frmMain::TestHorizontalLines, run_state::VerticalLines,
         nullptr,                       nullptr,               true},
    {run_state::VerticalLines,   &frmMain::TestVerticalLines,   run_state::Points,
         nullptr,                       nullptr,               true},
    {run_state::Points,          &frmMain::TestPoints,          run_state::Boxes,
         &frmMain::PenWidthOfSlice,     &frmMain::PenWidthToOne, false},
    {run_state::Boxes,           &frmMain::TestBoxes,           run_state::Circles,
         nullptr,                       nullptr,               true},
    {run_state::Circles,         &frmMain::TestCircles,         run_state::LogoBlit,
         &frmMain::BrushSolidOn,        nullptr,               true},
    {run_state::LogoBlit,        &frmMain::TestLogoBlit,        run_state::SpriteBlit,
         nullptr,                       nullptr,               true},
    {run_state::SpriteBlit,      &frmMain::TestSpriteBlit,      run_state::Animation,
         nullptr,                       nullptr,               true},
    {run_state::Animation,       &frmMain::TestAnimation,       run_state::RunFinished,
         &frmMain::LoadFrameOfSlice,    nullptr,               true},
}};
// clang-format on

// The table is in the order of the states, so that the test of state k is entry k - FirstTest.
static_assert([] {
    for (std::size_t i = 0; i < frmMain::MeasuringTests.size(); ++i) {
        if (frmMain::MeasuringTests[i].State !=
            run_state::FirstTest + static_cast<std::int32_t>(i)) {
            return false;
        }
    }
    return frmMain::MeasuringTests.back().State == run_state::LastTest;
}());

inline const frmMain::MeasuringTest& frmMain::MeasuringTestOf(std::int32_t state) {
    return MeasuringTests[static_cast<std::size_t>(state - run_state::FirstTest)];
}
