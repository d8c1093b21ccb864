// The arithmetic of an interactive run, kept apart from the windows: how a monitored interval
// is split into engine calls, the WIP statistics, and the size of the buffer-levels table.
// How a status text is read and the WIP statistics kept are the client's (status_text.h,
// wip_statistics.h).
#pragma once

#include "status_text.h"
#include "wip_statistics.h"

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

// The buffer-levels table holds 256 toolsets.
constexpr int32_t kMaxToolsets = 256;
int32_t monitoredToolsets(int32_t reported);

} // namespace run
