// The arithmetic of an interactive run, kept apart from the windows: how a monitored interval
// is split into engine calls, the WIP statistics, and the size of the buffer-levels table.
// How a status text is read is the client's (status_text.h).
#pragma once

#include "status_text.h"

#include <cstdint>

namespace run {

// A monitored interval: `steps` calls of `length` minutes, then one call of `remainder`
// minutes when it is above 0. Up to 2000 steps (intervals of up to 100 000 minutes go in steps
// of 50), so the WIP chart gets at most 2000 points per interval.
struct StepPlan {
    int32_t steps;
    int32_t length;
    int32_t remainder;
};
StepPlan splitInterval(int32_t interval);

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

// The buffer-levels table holds 256 toolsets.
constexpr int32_t kMaxToolsets = 256;
int32_t monitoredToolsets(int32_t reported);

} // namespace run
