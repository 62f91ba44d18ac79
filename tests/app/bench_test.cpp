// --bench: when repeated runs know every test's rate well enough to stop.
#include "app/bench.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A run of two tests with the rates given.
RunRecord RunAt(double first, double second) {
    RunRecord run;
    run.Counts = {1, 1};
    run.Rates = {first, second};
    return run;
}

TEST(Bench, RepeatedRunsStopWhenEveryTestsRateIsKnown) {
    // One run knows nothing of the spread between runs.
    EXPECT_EQ(LeastKnown({RunAt(100, 200)}), std::nullopt);
    // Test 2 scatters by 10 %, test 1 hardly: test 2 is the one the runs know least well, its
    // log rates' standard deviation over the square root of the runs.
    std::vector<RunRecord> runs = {RunAt(100, 200), RunAt(101, 220), RunAt(100, 180),
                                   RunAt(99, 200), RunAt(100, 200)};
    const auto worst = LeastKnown(runs);
    ASSERT_TRUE(worst.has_value());
    EXPECT_EQ(worst->Test, 1u);
    EXPECT_GT(worst->Error, SteadyTarget);
    // Runs that agree within a per cent or so are steady.
    runs = {RunAt(100, 200), RunAt(101, 202), RunAt(100, 199), RunAt(99, 200), RunAt(100, 201)};
    EXPECT_LE(LeastKnown(runs)->Error, SteadyTarget);
    // A test without a rate in a run cannot be known yet.
    RunRecord empty = RunAt(100, 200);
    empty.Rates[1] = std::nullopt;
    EXPECT_EQ(LeastKnown({empty, empty}), std::nullopt);
}

}  // namespace
