// The table of the program's measuring tests: the state and name of each, its slice procedure,
// and what its slices set up and restore. The number of tests, the run's states, the counters
// the panel shows and the record's lists all follow from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "app/frm_main.hpp"

// One test to two lines, in columns.
// clang-format off
inline constexpr frmMain::MeasuringTest frmMain::MeasuringTests[] = {
    // State                     Name                Slice procedure
    //     Set-up                         Restore                  Slices alike
    {RunState::HorizontalLines, "horizontal lines", &frmMain::TestHorizontalLines,
         nullptr,                       nullptr,               true},
    {RunState::VerticalLines,   "vertical lines",   &frmMain::TestVerticalLines,
         nullptr,                       nullptr,               true},
    {RunState::Points,          "points",           &frmMain::TestPoints,
         &frmMain::PenWidthOfSlice,     &frmMain::PenWidthToOne, false},
    {RunState::Boxes,           "boxes",            &frmMain::TestBoxes,
         nullptr,                       nullptr,               true},
    {RunState::Circles,         "circles",          &frmMain::TestCircles,
         &frmMain::BrushSolidOn,        nullptr,               true},
    {RunState::LogoBlit,        "logo",             &frmMain::TestLogoBlit,
         nullptr,                       nullptr,               true},
    {RunState::SpriteBlit,      "sprite",           &frmMain::TestSpriteBlit,
         nullptr,                       nullptr,               true},
    {RunState::Animation,       "animation",        &frmMain::TestAnimation,
         &frmMain::LoadFrameOfSlice,    nullptr,               true},
};
// clang-format on

inline constexpr std::size_t frmMain::TestCount = std::size(frmMain::MeasuringTests);

// The table is in the order of the states from state 1 on, so that the test of state k is entry
// k - 1, and fits the counters.
static_assert([] {
    for (std::size_t i = 0; i < frmMain::TestCount; ++i) {
        if (StateCode(frmMain::MeasuringTests[i].State) != static_cast<std::int32_t>(i) + 1)
            return false;
    }
    return frmMain::TestCount >= 1 && frmMain::TestCount <= frmMain::MaxTests;
}());

// The names of the program's tests, test 1's first, as the record's readers title them.
inline std::vector<std::string> ProgramTestNames() {
    std::vector<std::string> names;
    for (const frmMain::MeasuringTest& test : frmMain::MeasuringTests)
        names.emplace_back(test.Name);
    return names;
}
