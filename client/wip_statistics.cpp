/*
 * Keeps a running mean and spread of the WIP. statisticsThreshold gives the percentage that
 * restart takes, and report then updates the sums in place without storing the reports.
 */
#include "wip_statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace run {

int32_t statisticsThreshold(int32_t warmUpTime, int32_t totalSimulationTime) {
    if (totalSimulationTime <= 0)
        return 100;
    // In double the product cannot overflow int32: 50 of 400 gives 12.5, truncated to 12.
    const double share = std::trunc(static_cast<double>(warmUpTime) * 100.0 / totalSimulationTime);
    return static_cast<int32_t>(std::clamp(share, double(std::numeric_limits<int32_t>::min()),
                                           double(std::numeric_limits<int32_t>::max())));
}

void WipStatistics::restart(int32_t threshold) {
    threshold_ = threshold;
    sum_ = 0;
    mean_ = 0;
    squaredDeviationSum_ = 0;
}

void WipStatistics::report(int32_t percent, int32_t wip) {
    if (percent <= threshold_)
        return;
    // Saturate instead of overflowing; a real run stays far below the limits.
    sum_ = static_cast<int32_t>(std::clamp<int64_t>(int64_t{sum_} + wip,
                                                    std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
    // The check above makes n at least 1, so the mean never divides by zero.
    const double n = static_cast<double>(int64_t{percent} - threshold_);
    mean_ = sum_ / n;
    // Earlier terms keep the mean of their time. With threshold 10, reports (11, 4) and (12, 8)
    // give means 4 and 6, a sum of 0 + 4 and a spread of 4 / 2 / 1 = 2.
    squaredDeviationSum_ += (mean_ - wip) * (mean_ - wip);
    if (n > 1)
        spread_ = squaredDeviationSum_ / n / (n - 1);
}

} // namespace run
