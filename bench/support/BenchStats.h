// Figures the benchmarks report.
#pragma once

#include <algorithm>
#include <vector>

namespace benchstats {

// The middle of the samples (the upper one of an even count); the samples must not be empty.
inline double Median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

} // namespace benchstats
