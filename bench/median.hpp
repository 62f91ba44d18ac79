// The median of a benchmark's samples: the figure it reports, which a few slow rounds (other
// work on the machine) do not move.
#pragma once

#include <algorithm>
#include <vector>

template <class T>
T Median(std::vector<T> samples) {
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}
