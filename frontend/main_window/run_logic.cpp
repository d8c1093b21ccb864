/*
 * Divides a run's interval into engine calls and bounds a toolset count to its table.
 */
#include "run_logic.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace run {

StepPlan splitInterval(int32_t interval) {
    if (interval >= 1 && interval <= 9)
        return {1, interval, 0};
    if (interval >= 10 && interval <= 999)
        return {interval / 10, 10, interval % 10};
    if (interval >= 1000 && interval <= 100000)
        return {interval / 50, 50, interval % 50};
    // Longer intervals fix the step count instead: 250500 gives 1000 steps of 250, remainder 500.
    return {1000, interval / 1000, interval % 1000};
}

int32_t monitoredToolsets(int32_t reported) {
    return std::clamp(reported, 0, kMaxToolsets);
}

} // namespace run
