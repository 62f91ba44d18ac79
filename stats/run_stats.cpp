// The statistics of a run's slices: real seconds, rates and spreads.
#include "stats/run_stats.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "record/run_record.hpp"

// The comparisons are strict: a spread of exactly 0.05 gets no flag, and exactly 0.10 gets "?".
std::string SpreadFlag(const std::optional<double>& spread) {
    if (!spread) return "";
    if (*spread > VeryNoisySpread) return "!";
    if (*spread > NoisySpread) return "?";
    return "";
}

// The values are taken by copy, so sorting leaves the caller's vector alone. Example: {4, 1, 3, 2}
// at q = 0.25 sorts to 1, 2, 3, 4, giving at = 0.75 and 1 + 0.75 × (2 - 1) = 1.75. At q = 1, above
// is clamped to the last index.
std::optional<double> Quantile(std::vector<double> values, double q) {
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(at));
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (at - static_cast<double>(below)) * (values[above] - values[below]);
}

std::optional<double> RelativeSpread(const std::vector<std::int32_t>& counts,
                                     const std::vector<double>& seconds) {
    std::vector<double> rates;
    for (std::size_t i = 0; i < counts.size() && i < seconds.size(); ++i) {
        if (seconds[i] > 0) rates.push_back(counts[i] / seconds[i]);
    }
    // Slices are paired by index up to the shorter vector. Once four rates remain, each Quantile
    // call has a value. Example: rates 90, 100, 100, 110 give (102.5 - 97.5) / 100 = 0.05, which
    // gets no flag.
    if (rates.size() < 4) return std::nullopt;
    const double median = *Quantile(rates, 0.5);
    if (!(median > 0)) return std::nullopt;
    return (*Quantile(rates, 0.75) - *Quantile(rates, 0.25)) / median;
}

std::optional<double> Rate(const std::vector<std::int32_t>& counts,
                           const std::vector<double>& seconds) {
    // Totals are divided rather than slice rates averaged, so longer slices weigh more. The 0.0
    // start makes the sums double.
    const double count = std::accumulate(counts.begin(), counts.end(), 0.0);
    const double time = std::accumulate(seconds.begin(), seconds.end(), 0.0);
    if (!(time > 0)) return std::nullopt;
    return count / time;
}

// The three derived vectors are rebuilt from scratch, one entry per test up to the shorter of
// Slices and SliceSeconds, so their indices match the tests. Tests past the end of alike get no
// spread.
void AddSliceStatistics(RunRecord& record, const std::vector<bool>& alike) {
    record.TestSeconds.clear();
    record.Rates.clear();
    record.Spread.clear();
    for (std::size_t k = 0; k < record.Slices.size() && k < record.SliceSeconds.size(); ++k) {
        const std::vector<std::int32_t> counts = MeasuredSlices(record.Slices[k], k);
        const std::vector<double> seconds = MeasuredSlices(record.SliceSeconds[k], k);
        record.TestSeconds.push_back(std::accumulate(seconds.begin(), seconds.end(), 0.0));
        record.Rates.push_back(Rate(counts, seconds));
        record.Spread.push_back(k < alike.size() && alike[k] ? RelativeSpread(counts, seconds)
                                                             : std::nullopt);
    }
}

// Recomputing from the slices always drops the first test's first slice. The stored Rates serve
// only records without slices.
std::optional<double> MeasuredRate(const RunRecord& record, std::size_t test_index) {
    if (test_index < record.Slices.size() && test_index < record.SliceSeconds.size())
        return Rate(MeasuredSlices(record.Slices[test_index], test_index),
                    MeasuredSlices(record.SliceSeconds[test_index], test_index));
    if (test_index < record.Rates.size()) return record.Rates[test_index];
    return std::nullopt;
}
