// The record of a finished run: the clock's step at a time of day, which bounds a slice's length.
#include "window/record_of_run.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(RecordOfRun, TheClocksStepGrowsWithTheTimeOfDay) {
    // A float holds seconds since midnight: a step of 1/16384 s at 00:10, 1/128 s at 18:20.
    EXPECT_DOUBLE_EQ(ClockStepAt(600), 1.0 / 16384);
    EXPECT_DOUBLE_EQ(ClockStepAt(18 * 3600 + 20 * 60), 1.0 / 128);
    EXPECT_DOUBLE_EQ(ClockStepAt(0), static_cast<double>(std::numeric_limits<float>::denorm_min()));
}

}  // namespace
