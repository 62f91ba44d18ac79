// Groups of whole runs compared by Welch's t test on their log rates.
#include "stats/run_groups.hpp"

#include <boost/math/distributions/students_t.hpp>
#include <cmath>

namespace {

struct LogSample {
    std::size_t n = 0;
    double mean = 0;
    double variance = 0;  // the sample variance, n - 1 in the denominator
};

LogSample LogsOf(const std::vector<double>& values) {
    LogSample sample;
    double sum = 0;
    for (const double value : values) {
        if (value > 0 && std::isfinite(value)) {
            sum += std::log(value);
            ++sample.n;
        }
    }
    if (sample.n == 0) return sample;
    sample.mean = sum / static_cast<double>(sample.n);
    if (sample.n < 2) return sample;
    double squares = 0;
    for (const double value : values) {
        if (value > 0 && std::isfinite(value)) {
            const double d = std::log(value) - sample.mean;
            squares += d * d;
        }
    }
    sample.variance = squares / static_cast<double>(sample.n - 1);
    return sample;
}

}  // namespace

double ConfidenceOfEach(std::size_t tests) {
    return 1 - (1 - JointConfidence) / static_cast<double>(tests == 0 ? 1 : tests);
}

std::optional<GroupRatio> CompareGroupRates(const std::vector<double>& a,
                                            const std::vector<double>& b, double confidence) {
    const LogSample x = LogsOf(a);
    const LogSample y = LogsOf(b);
    if (x.n == 0 || y.n == 0) return std::nullopt;
    GroupRatio result;
    result.runsA = x.n;
    result.runsB = y.n;
    const double difference = y.mean - x.mean;
    result.ratio = std::exp(difference);
    if (x.n < MinRunsForWord || y.n < MinRunsForWord) return result;

    const double va = x.variance / static_cast<double>(x.n);
    const double vb = y.variance / static_cast<double>(y.n);
    const double se = std::sqrt(va + vb);
    if (!(se > 0)) {
        // Runs that all measured exactly alike: the ratio is known exactly.
        result.low = result.ratio;
        result.high = result.ratio;
        return result;
    }
    // The Welch-Satterthwaite degrees of freedom.
    const double df =
        (va + vb) * (va + vb) /
        (va * va / static_cast<double>(x.n - 1) + vb * vb / static_cast<double>(y.n - 1));
    const boost::math::students_t distribution(df);
    const double t = boost::math::quantile(distribution, 1 - (1 - confidence) / 2);
    result.low = std::exp(difference - t * se);
    result.high = std::exp(difference + t * se);
    return result;
}

const char* RatioWord(const GroupRatio& ratio) {
    if (!ratio.low || !ratio.high) return "";
    if (*ratio.low > 1) return "faster";
    if (*ratio.high < 1) return "slower";
    return "within noise";
}

std::optional<double> GeometricMean(const std::vector<double>& values) {
    const LogSample sample = LogsOf(values);
    if (sample.n == 0) return std::nullopt;
    return std::exp(sample.mean);
}

std::optional<double> RelativeStandardError(const std::vector<double>& values) {
    const LogSample sample = LogsOf(values);
    if (sample.n < 2) return std::nullopt;
    return std::sqrt(sample.variance / static_cast<double>(sample.n));
}
