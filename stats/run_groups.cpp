// Groups of whole runs compared by Welch's t test on their log rates.
#include "stats/run_groups.hpp"

#include <boost/math/distributions/students_t.hpp>
#include <cmath>

namespace {

// Summary of the natural logs of the values that are positive and finite; N counts only those
// values, so it can be smaller than the input's size.
struct LogSample {
    std::size_t N = 0;
    double Mean = 0;
    double Variance = 0;  // the sample variance, n - 1 in the denominator
};

// Two passes: the first sums the logs to get the mean, the second sums squared deviations from it.
// Both passes skip the same values, so N stays consistent. Example: {1, e, e²} gives logs 0, 1, 2,
// a mean of 1 and a variance of (1 + 0 + 1) / 2 = 1.
LogSample LogsOf(const std::vector<double>& values) {
    LogSample sample;
    double sum = 0;
    for (const double value : values) {
        if (value > 0 && std::isfinite(value)) {
            sum += std::log(value);
            ++sample.N;
        }
    }
    if (sample.N == 0) return sample;
    sample.Mean = sum / static_cast<double>(sample.N);
    // A single value leaves the variance at 0, because the n - 1 denominator would be zero.
    if (sample.N < 2) return sample;
    double squares = 0;
    for (const double value : values) {
        if (value > 0 && std::isfinite(value)) {
            const double d = std::log(value) - sample.Mean;
            squares += d * d;
        }
    }
    sample.Variance = squares / static_cast<double>(sample.N - 1);
    return sample;
}

}  // namespace

// Example: 4 tests give 1 - 0.05 / 4 = 0.9875 each; 0 tests count as one, giving 0.95.
double ConfidenceOfEach(std::size_t tests) {
    return 1 - (1 - JointConfidence) / static_cast<double>(tests == 0 ? 1 : tests);
}

std::optional<GroupRatio> CompareGroupRates(const std::vector<double>& a,
                                            const std::vector<double>& b, double confidence) {
    const LogSample x = LogsOf(a);
    const LogSample y = LogsOf(b);
    if (x.N == 0 || y.N == 0) return std::nullopt;
    GroupRatio result;
    result.RunsA = x.N;
    result.RunsB = y.N;
    const double difference = y.Mean - x.Mean;
    result.Ratio = std::exp(difference);
    // Below the run minimum the ratio is still returned, but Low and High stay empty, so RatioWord
    // answers "".
    if (x.N < MinRunsForWord || y.N < MinRunsForWord) return result;

    // These are the squared standard errors of each group's mean log; se is the standard error of
    // their difference.
    const double va = x.Variance / static_cast<double>(x.N);
    const double vb = y.Variance / static_cast<double>(y.N);
    const double se = std::sqrt(va + vb);
    // The negated test also catches NaN, and it keeps the degrees-of-freedom formula from dividing
    // 0 by 0.
    if (!(se > 0)) {
        // Runs that all measured exactly alike: the ratio is known exactly.
        result.Low = result.Ratio;
        result.High = result.Ratio;
        return result;
    }
    // The Welch-Satterthwaite degrees of freedom.
    const double df =
        (va + vb) * (va + vb) /
        (va * va / static_cast<double>(x.N - 1) + vb * vb / static_cast<double>(y.N - 1));
    const boost::math::students_t distribution(df);
    // Two-sided: a confidence of 0.95 takes the 0.975 quantile.
    const double t = boost::math::quantile(distribution, 1 - (1 - confidence) / 2);
    // The interval is symmetric in logs, so it is symmetric as a factor: a difference of 0 with
    // t·se = ln 1.1 gives 1/1.1 to 1.1.
    result.Low = std::exp(difference - t * se);
    result.High = std::exp(difference + t * se);
    return result;
}

const char* RatioWord(const GroupRatio& ratio) {
    if (!ratio.Low || !ratio.High) return "";
    if (*ratio.Low > 1) return "faster";
    if (*ratio.High < 1) return "slower";
    return "within noise";
}

std::optional<double> GeometricMean(const std::vector<double>& values) {
    const LogSample sample = LogsOf(values);
    if (sample.N == 0) return std::nullopt;
    return std::exp(sample.Mean);
}

// This is the standard error of the mean log, which reads approximately as a relative error of the
// rate.
std::optional<double> RelativeStandardError(const std::vector<double>& values) {
    const LogSample sample = LogsOf(values);
    if (sample.N < 2) return std::nullopt;
    return std::sqrt(sample.Variance / static_cast<double>(sample.N));
}
