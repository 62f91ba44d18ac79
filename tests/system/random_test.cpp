// The random generator: its values and its reseeding by the clock.
#include "system/random.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace {

TEST(RandomGenerator, UnitValuesLieInZeroToOneAndSpreadEvenly) {
    RandomGenerator generator;
    int buckets[10] = {};
    for (int i = 0; i < 100000; ++i) {
        const double value = generator.Unit();
        ASSERT_GE(value, 0.0);
        ASSERT_LT(value, 1.0);
        ++buckets[static_cast<int>(value * 10)];
    }
    // 10000 expected in each; 5 standard deviations are 474.
    for (int count : buckets) EXPECT_NEAR(count, 10000, 500);
}

TEST(RandomGenerator, ReseedWithAnUnchangedClockStillGivesNewValues) {
    RandomGenerator generator;
    std::set<double> seen;
    for (int i = 0; i < 1000; ++i) {
        seen.insert(generator.Unit());
        generator.Reseed(12345.5f);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(RandomGenerator, ReseedChangesTheSequenceByTheClock) {
    RandomGenerator a, b, c;
    a.Reseed(100.0f);
    b.Reseed(100.0f);
    c.Reseed(100.00001f);
    const double first = a.Unit();
    EXPECT_EQ(b.Unit(), first);  // the same state and clock give the same values
    EXPECT_NE(c.Unit(), first);
    RandomGenerator plain;
    EXPECT_NE(plain.Unit(), first);  // the reseed did change the state
}

}  // namespace
