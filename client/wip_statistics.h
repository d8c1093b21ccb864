// The WIP statistics of a run, as Brindale's main window keeps them from the engine's progress
// reports and the optimiser writes them into its data file; the console keeps the same.
#pragma once

#include <cstdint>

namespace run {

// Progress percentage after which the WIP statistics collect: the warm-up share of the total
// time in percent, truncated. A total time of 0 or less has no share; nothing is collected.
int32_t statisticsThreshold(int32_t warmUpTime, int32_t totalSimulationTime);

// The WIP statistics of a run, fed by progress reports past the threshold. The divisor is the
// number of percentage points past the threshold, not the number of reports.
class WipStatistics {
public:
    // Initialize clears all but the spread, which keeps its last value until it is computed again.
    void restart(int32_t threshold);
    void report(int32_t percent, int32_t wip);

    int32_t threshold() const { return threshold_; }
    int32_t sum() const { return sum_; }
    double mean() const { return mean_; }
    double squaredDeviationSum() const { return squaredDeviationSum_; }
    double spread() const { return spread_; }

private:
    int32_t threshold_ = 100;
    int32_t sum_ = 0;
    double mean_ = 0;
    double squaredDeviationSum_ = 0;
    double spread_ = 0;
};

} // namespace run
