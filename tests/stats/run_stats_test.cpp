// The statistics of a run's slices: quantiles, spread, rates and their short forms.
#include "stats/run_stats.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "record/run_record.hpp"
#include "stats/record_tables.hpp"
#include "support/temp_folder.hpp"

namespace {

TEST(RunStats, QuantilesAndTheSpreadOfHandMadeSlices) {
    EXPECT_EQ(Quantile({}, 0.5), std::nullopt);
    EXPECT_DOUBLE_EQ(*Quantile({4, 1, 3, 2}, 0.5), 2.5);
    EXPECT_DOUBLE_EQ(*Quantile({4, 1, 3, 2}, 0.25), 1.75);
    EXPECT_DOUBLE_EQ(*Quantile({7}, 0.75), 7);

    const std::vector<double> tenth(20, 0.1);
    const struct {
        const char* Name;
        std::vector<std::int32_t> Counts;
        std::vector<double> Seconds;
        std::optional<double> Spread;
    } cases[] = {
        {"identical slices", std::vector<std::int32_t>(20, 1000), tenth, 0.0},
        // One slice cut short (the first, whose deadline the menu left) moves the quartiles
        // hardly at all.
        {"one outlier slice",
         [] {
             std::vector<std::int32_t> c(20, 1000);
             c[0] = 3;
             return c;
         }(),
         tenth, 0.0},
        // Rates 100, 110, ..., 290 per 0.1 s: quartiles 147.5 and 242.5 (x10), median 195 (x10).
        {"spread rates",
         [] {
             std::vector<std::int32_t> c;
             for (int i = 0; i < 20; ++i) c.push_back(100 + 10 * i);
             return c;
         }(),
         tenth, (242.5 - 147.5) / 195},
        {"a test that counted nothing", std::vector<std::int32_t>(20, 0), tenth, std::nullopt},
        {"a missing test", {}, {}, std::nullopt},
        {"slices of no length", {5, 5, 5, 5}, {0, 0, 0, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<double> spread = RelativeSpread(c.Counts, c.Seconds);
        ASSERT_EQ(spread.has_value(), c.Spread.has_value()) << c.Name;
        if (spread) {
            EXPECT_NEAR(*spread, *c.Spread, 1e-12) << c.Name;
        }
    }
    EXPECT_EQ(SpreadFlag(0.05), "");
    EXPECT_EQ(SpreadFlag(0.0501), "?");
    EXPECT_EQ(SpreadFlag(0.1001), "!");
    EXPECT_EQ(SpreadFlag(std::nullopt), "");
}

TEST(RunStats, EachTestsSecondsRateAndSpreadGoIntoTheRecord) {
    RunRecord record;
    record.Slices = {std::vector<std::int32_t>(20, 100), std::vector<std::int32_t>(20, 50)};
    record.SliceSeconds = {std::vector<double>(20, 0.125), std::vector<double>(20, 0.1)};
    // Test 1's first slice is the menu's last pass: it counted nothing over 40 ms.
    record.Slices[0][0] = 0;
    record.SliceSeconds[0][0] = 0.04;
    AddSliceStatistics(record, {true, false});
    ASSERT_EQ(record.Rates.size(), 2u);
    // The rate, the seconds and the spread of its 19 measured slices; the record keeps all 20.
    EXPECT_DOUBLE_EQ(*record.TestSeconds[0], 19 * 0.125);
    EXPECT_DOUBLE_EQ(*record.Rates[0], 800);
    EXPECT_EQ(record.Slices[0].size(), 20u);
    EXPECT_EQ(record.Slices[0][0], 0);
    EXPECT_DOUBLE_EQ(*MeasuredRate(record, 0), 800);
    // Test 2's first slice counts like the others.
    EXPECT_DOUBLE_EQ(*record.TestSeconds[1], 2.0);
    EXPECT_DOUBLE_EQ(*record.Rates[1], 500);
    EXPECT_DOUBLE_EQ(*record.Spread[0], 0);
    EXPECT_FALSE(record.Spread[1].has_value());  // its slices draw unlike each other
    EXPECT_EQ(CompactRate(800), "800");
    EXPECT_EQ(CompactRate(51234), "51.2k");
    EXPECT_EQ(CompactRate(28912345), "28.9M");
    EXPECT_EQ(CompactRate(1234567890), "1.23G");
    EXPECT_EQ(CompactRate(std::nullopt), "-");
}

}  // namespace
