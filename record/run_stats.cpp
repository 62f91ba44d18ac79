// The statistics of a run's slices: real seconds, rates, spreads and the ratio of two runs.
#include "record/run_stats.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "record/run_record.hpp"

namespace {

// A fixed generator, so that a comparison prints the same interval every time.
class Resampler {
public:
    // Each call advances the state by a fixed step, mixes it with shifts and multiplications, and
    // returns the result modulo size. The draws depend only on the starting state and the number
    // of calls so far. size must not be 0: CompareRates calls this only with a and b of at least
    // 2.
    std::size_t Index(std::size_t size) {
        state_ += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<std::size_t>(z % size);
    }

private:
    // The starting state. Changing it changes every interval that a comparison prints.
    std::uint64_t state_ = 20261213;
};

// CompareRates keeps a bootstrap interval only when at least half of these, 1000, gave a ratio.
constexpr int Resamples = 2000;

}  // namespace

std::string SpreadFlag(const std::optional<double>& spread) {
    if (!spread) return "";
    // The larger threshold is tested first, so 0.12 gets "!" and 0.07 gets "?". Exactly 0.05 or
    // 0.10 stays in the lower class.
    if (*spread > VeryNoisySpread) return "!";
    if (*spread > NoisySpread) return "?";
    return "";
}

std::optional<double> Quantile(std::vector<double> values, double q) {
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    // q must lie in 0 to 1, because below and above index the sorted copy directly. Example:
    // {4,1,3,2} with q 0.25 sorts to {1,2,3,4}, so at is 0.75, below is 0, above is 1, and the
    // result is 1 + 0.75 × 1 = 1.75.
    const double at = q * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(at));
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (at - static_cast<double>(below)) * (values[above] - values[below]);
}

std::optional<double> RelativeSpread(const std::vector<std::int32_t>& counts,
                                     const std::vector<double>& seconds) {
    std::vector<double> rates;
    for (std::size_t i = 0; i < counts.size() && i < seconds.size(); ++i) {
        // Counts and seconds are paired by index up to the shorter list. Slices of zero or
        // negative seconds give no rate.
        if (seconds[i] > 0) rates.push_back(counts[i] / seconds[i]);
    }
    if (rates.size() < 4) return std::nullopt;
    const double median = *Quantile(rates, 0.5);
    if (!(median > 0)) return std::nullopt;
    // Example: rates {10,11,12,13} have a median of 11.5, a 0.75 quantile of 12.25 and a 0.25
    // quantile of 10.75. The spread is 1.5 / 11.5 ≈ 0.13, which SpreadFlag marks "!".
    return (*Quantile(rates, 0.75) - *Quantile(rates, 0.25)) / median;
}

std::optional<double> Rate(const std::vector<std::int32_t>& counts,
                           const std::vector<double>& seconds) {
    // The counts are summed as doubles, so a large total cannot overflow int32. The rate is total
    // count over total time, so longer slices weigh more: counts {100,300} over seconds {1,2} give
    // 400 / 3 ≈ 133.3.
    const double count = std::accumulate(counts.begin(), counts.end(), 0.0);
    const double time = std::accumulate(seconds.begin(), seconds.end(), 0.0);
    if (!(time > 0)) return std::nullopt;
    return count / time;
}

std::optional<RateRatio> CompareRates(const std::vector<std::int32_t>& counts_a,
                                      const std::vector<double>& seconds_a,
                                      const std::vector<std::int32_t>& counts_b,
                                      const std::vector<double>& seconds_b) {
    const std::optional<double> rate_a = Rate(counts_a, seconds_a);
    const std::optional<double> rate_b = Rate(counts_b, seconds_b);
    // rate_a divides the ratio, so it must be positive. The negated test also turns NaN away.
    if (!rate_a || !rate_b || !(*rate_a > 0)) return std::nullopt;
    RateRatio result{*rate_b / *rate_a, *rate_b / *rate_a, *rate_b / *rate_a};
    const std::size_t a = std::min(counts_a.size(), seconds_a.size());
    const std::size_t b = std::min(counts_b.size(), seconds_b.size());
    if (a < 2 || b < 2) return result;  // no samples to resample: the ratio alone

    // With equal slice counts, both runs take the same index in every draw.
    const bool paired = a == b;
    Resampler resampler;
    std::vector<double> ratios;
    ratios.reserve(Resamples);
    for (int r = 0; r < Resamples; ++r) {
        double count_sum_a = 0, time_a = 0, count_sum_b = 0, time_b = 0;
        // Each resample draws max(a, b) times. Draws past a run's own size are discarded, so each
        // run gets a resample of its own size. The discarded draws still advance the generator.
        for (std::size_t i = 0; i < std::max(a, b); ++i) {
            const std::size_t ia = resampler.Index(a);
            const std::size_t ib = paired ? ia : resampler.Index(b);
            if (i < a) count_sum_a += counts_a[ia], time_a += seconds_a[ia];
            if (i < b) count_sum_b += counts_b[ib], time_b += seconds_b[ib];
        }
        // A resample whose slices lasted no time, or whose A counts sum to 0, has no ratio and is
        // skipped.
        if (time_a > 0 && time_b > 0 && count_sum_a > 0) {
            ratios.push_back((count_sum_b / time_b) / (count_sum_a / time_a));
        }
    }
    if (ratios.size() >= Resamples / 2) {
        result.low = *Quantile(ratios, 0.025);
        result.high = *Quantile(ratios, 0.975);
        // The interval holds the ratio of all the slices, whatever the resamples drew.
        result.low = std::min(result.low, result.ratio);
        result.high = std::max(result.high, result.ratio);
    }
    return result;
}

const char* RatioWord(const RateRatio& ratio) {
    // Both conditions must hold. A ratio of 1.02 with low 1.01 is "within noise". "slower" needs a
    // ratio at or below 1 / 1.03 ≈ 0.971.
    if (ratio.low > 1 && ratio.ratio >= 1 + RunToRunNoise) return "faster";
    if (ratio.high < 1 && ratio.ratio <= 1 / (1 + RunToRunNoise)) return "slower";
    return "within noise";
}

void AddSliceStatistics(RunRecord& record, const std::vector<bool>& alike) {
    record.testSeconds.clear();
    record.rates.clear();
    record.spread.clear();
    // All three vectors are rebuilt with one entry per test, up to the shorter of slices and
    // sliceSeconds. A test past the end of alike gets no spread.
    for (std::size_t k = 0; k < record.slices.size() && k < record.sliceSeconds.size(); ++k) {
        const auto& counts = record.slices[k];
        const auto& seconds = record.sliceSeconds[k];
        record.testSeconds.push_back(std::accumulate(seconds.begin(), seconds.end(), 0.0));
        record.rates.push_back(Rate(counts, seconds));
        record.spread.push_back(k < alike.size() && alike[k] ? RelativeSpread(counts, seconds)
                                                             : std::nullopt);
    }
}
