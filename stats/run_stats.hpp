// The statistics of a run's slices: each test's real seconds, rate and spread, and the noise
// flags. Two runs, or two groups of runs, are compared in stats/run_groups.hpp, from whole runs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The flags beside a spread: '?' above 5 %, '!' above 10 %, nothing at or below 5 %.
inline constexpr double NoisySpread = 0.05;
inline constexpr double VeryNoisySpread = 0.10;
std::string SpreadFlag(const std::optional<double>& spread);

// The q-quantile (0 to 1) of the values, interpolated linearly between the two nearest ranks.
// The values need not be sorted; nullopt for none.
std::optional<double> Quantile(std::vector<double> values, double q);

// The relative spread of a test's slice rates: their interquartile range over their median.
// Slices of no length are left out; nullopt with fewer than four slices or a median of 0.
std::optional<double> RelativeSpread(const std::vector<std::int32_t>& counts,
                                     const std::vector<double>& seconds);

// Operations per real second over all the slices; nullopt when they lasted no time.
std::optional<double> Rate(const std::vector<std::int32_t>& counts,
                           const std::vector<double>& seconds);

// The slices of a test that measure it: all but the first of the run's first test, whose
// deadline is the one the menu's last wait left, so that it times the menu's last pass (its
// drawing, the panel and the present) and counts next to nothing. The record keeps that slice;
// the rate, the spread, the test's seconds and every comparison leave it out.
inline constexpr std::size_t FirstMeasuredSlice(std::size_t test_index) {
    return test_index == 0 ? 1 : 0;
}
// The test's slices from its first measured one on (counts and seconds alike).
template <class T>
std::vector<T> MeasuredSlices(const std::vector<T>& slices, std::size_t test_index) {
    const std::size_t first = std::min(FirstMeasuredSlice(test_index), slices.size());
    return std::vector<T>(slices.begin() + static_cast<std::ptrdiff_t>(first), slices.end());
}

struct RunRecord;
// Each test's real seconds, rate and spread from the record's measured slices; a test whose slices
// do not draw alike (alike[k] false) gets no spread.
void AddSliceStatistics(RunRecord& record, const std::vector<bool>& alike);
// The test's rate from the record's measured slices where it has slices, else the rate it holds;
// nullopt for a test it does not have.
std::optional<double> MeasuredRate(const RunRecord& record, std::size_t test_index);
