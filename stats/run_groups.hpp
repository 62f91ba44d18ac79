// Groups of whole runs compared test by test. The run is the unit: the slices of one run are
// correlated and scatter far less than whole runs do (on one machine with one build, runs
// differed 8 to 13 times more than the slices of a run let one expect), so a difference is
// decided from the runs' rates, never from the slices of one run.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// A word needs at least this many runs on each side: with fewer, the spread between runs is not
// known, and a comparison shows the ratios alone.
inline constexpr std::size_t MinRunsForWord = 3;

// All the intervals of a comparison hold together with this confidence: each of n tests'
// intervals is taken at 1 - (1 - JointConfidence) / n (Bonferroni), so that two groups of runs
// of one unchanged build are called different in some test at most 5 % of the time.
inline constexpr double JointConfidence = 0.95;
double ConfidenceOfEach(std::size_t tests);

// One test's rates in two groups of runs: B's geometric mean over A's, and the interval of that
// ratio from Welch's t test on the runs' log rates at the given confidence. Welch's test because
// the two groups may differ in their spread (two machines) and in their number of runs; on log
// rates because run-to-run noise scales with the rate, so that a ratio's interval is symmetric
// in the factor. Runs without a positive rate are left out. No interval with fewer than
// MinRunsForWord runs on a side; nullopt when a side has no rate at all.
struct GroupRatio {
    double Ratio = 0;
    std::optional<double> Low;
    std::optional<double> High;
    std::size_t RunsA = 0;
    std::size_t RunsB = 0;
};
std::optional<GroupRatio> CompareGroupRates(const std::vector<double>& a,
                                            const std::vector<double>& b, double confidence);

// "faster" when the whole interval lies above 1, "slower" when below, else "within noise"; ""
// where there is no interval. No fixed floor: the interval comes from the runs at hand, so it is
// as wide as their noise.
const char* RatioWord(const GroupRatio& ratio);

// The geometric mean of the positive values; nullopt for none.
std::optional<double> GeometricMean(const std::vector<double>& values);

// The relative standard error of the mean of the values' logarithms: how well the runs so far
// know a test's rate (0.02: to about 2 %). nullopt with fewer than two positive values.
std::optional<double> RelativeStandardError(const std::vector<double>& values);
