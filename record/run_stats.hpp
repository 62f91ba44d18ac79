// The statistics of a run's slices: each test's real seconds, rate and spread, the noise flags,
// and the ratio of two runs' rates with its interval.
#pragma once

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

// The ratio of run B's rate to run A's for one test, and its 95 % interval by a bootstrap over
// the slices (2000 resamples from a fixed seed, so the same records give the same interval):
// paired slice by slice when both runs have as many slices (a slice n draws the same in every
// run), else each run's slices resampled on their own.
struct RateRatio {
    double ratio = 0;
    double low = 0;
    double high = 0;
};
std::optional<RateRatio> CompareRates(const std::vector<std::int32_t>& counts_a,
                                      const std::vector<double>& seconds_a,
                                      const std::vector<std::int32_t>& counts_b,
                                      const std::vector<double>& seconds_b);

// A difference that the interval shows and that is larger than two runs on one quiet machine
// differ by (up to 3.0 % in a test, measured, while the slices of one run spread less):
// "faster" or "slower"; else "within noise".
inline constexpr double RunToRunNoise = 0.03;
const char* RatioWord(const RateRatio& ratio);

struct RunRecord;
// Each test's real counted seconds, rate and spread from the record's slices; a test whose slices
// do not draw alike (alike[k] false) gets no spread.
void AddSliceStatistics(RunRecord& record, const std::vector<bool>& alike);
