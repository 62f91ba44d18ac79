// Groups of whole runs compared test by test: the ratio, its interval over the runs and the word.
#include "stats/run_groups.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Five runs' rates around 1000 that scatter by about 2 %, as quiet runs of one build do.
const std::vector<double> Runs = {1000, 1021, 985, 1012, 990};

std::vector<double> Scaled(std::vector<double> rates, double factor) {
    for (double& rate : rates) rate *= factor;
    return rates;
}

TEST(RunGroups, TheWordComesFromTheRunsAtHand) {
    const double each = ConfidenceOfEach(8);
    EXPECT_DOUBLE_EQ(each, 1 - 0.05 / 8);
    const struct {
        const char* Name;
        std::vector<double> A;
        std::vector<double> B;
        const char* Word;
    } cases[] = {
        {"the same runs", Runs, Runs, "within noise"},
        {"the same runs in another order", Runs, {990, 1012, 1000, 985, 1021}, "within noise"},
        {"10 % slower in every run", Runs, Scaled({1005, 1018, 990, 1000, 983}, 0.9), "slower"},
        {"10 % faster in every run", Runs, Scaled({1005, 1018, 990, 1000, 983}, 1.1), "faster"},
        // One run of B lost 40 % (a pause, another program): the spread it brings widens the
        // interval rather than calling the whole group slower.
        {"one outlier run", Runs, {1003, 60 * 10, 992, 1015, 988}, "within noise"},
        // Two runs a side: no spread between runs is known, so no word.
        {"two runs a side", {1000, 1010}, {500, 505}, ""},
        {"one run a side", {1000}, {500}, ""},
        // Runs that measured exactly alike on each side know their ratio exactly.
        {"exactly alike", {1000, 1000, 1000}, {900, 900, 900}, "slower"},
    };
    for (const auto& c : cases) {
        const auto ratio = CompareGroupRates(c.A, c.B, each);
        ASSERT_TRUE(ratio.has_value()) << c.Name;
        EXPECT_STREQ(RatioWord(*ratio), c.Word) << c.Name;
        EXPECT_EQ(ratio->Low.has_value(), *c.Word != '\0') << c.Name;
        if (ratio->Low) {
            EXPECT_LE(*ratio->Low, ratio->Ratio) << c.Name;
            EXPECT_GE(*ratio->High, ratio->Ratio) << c.Name;
        }
    }
    // The slower group's interval holds the factor it was made with.
    const auto slower = CompareGroupRates(Runs, Scaled({1005, 1018, 990, 1000, 983}, 0.9), each);
    EXPECT_LT(*slower->Low, 0.9);
    EXPECT_GT(*slower->High, 0.9);
    EXPECT_NEAR(slower->Ratio, 0.9, 0.01);
    // Runs without a rate are left out; a side with none gives nothing to compare.
    EXPECT_EQ(CompareGroupRates(Runs, {0, -1, NAN}, each), std::nullopt);
    EXPECT_EQ(CompareGroupRates({1000, 0, 1000, 1000}, Runs, each)->RunsA, 3u);
}

TEST(RunGroups, WelchsIntervalWorkedOutByHand) {
    // Log rates 0, 0.1, 0.2 against 0.3, 0.4, 0.5: means 0.1 and 0.4, variances 0.01, a standard
    // error of sqrt(0.02 / 3) = 0.0816497, 4 degrees of freedom, t(0.975, 4) = 2.7764451.
    const std::vector<double> a = {1, std::exp(0.1), std::exp(0.2)};
    const std::vector<double> b = {std::exp(0.3), std::exp(0.4), std::exp(0.5)};
    const auto ratio = CompareGroupRates(a, b, 0.95);
    ASSERT_TRUE(ratio && ratio->Low && ratio->High);
    EXPECT_NEAR(ratio->Ratio, std::exp(0.3), 1e-12);
    EXPECT_NEAR(*ratio->Low, std::exp(0.3 - 2.7764451 * 0.0816497), 1e-6);
    EXPECT_NEAR(*ratio->High, std::exp(0.3 + 2.7764451 * 0.0816497), 1e-6);
    EXPECT_STREQ(RatioWord(*ratio), "faster");
}

TEST(RunGroups, HowWellTheRunsKnowARate) {
    EXPECT_EQ(RelativeStandardError({1000}), std::nullopt);
    EXPECT_DOUBLE_EQ(*RelativeStandardError({1000, 1000, 1000}), 0);
    // Log rates 0 and 0.04: a standard deviation of 0.0283, over sqrt(2).
    EXPECT_NEAR(*RelativeStandardError({1, std::exp(0.04)}), 0.02, 1e-12);
    EXPECT_NEAR(*GeometricMean({100, 400}), 200, 1e-9);
    EXPECT_EQ(GeometricMean({}), std::nullopt);
}

}  // namespace
