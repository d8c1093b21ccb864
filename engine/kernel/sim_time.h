// Simulated time: whole ticks, a thousand to the minute, so event keys are integers and
// fractional minutes from the model files survive.
#pragma once

#include <cstdint>
#include <limits>

namespace corvex {

using Ticks = int64_t;
constexpr Ticks kTicksPerMinute = 1000;
constexpr Ticks kNever = std::numeric_limits<Ticks>::max();

constexpr Ticks minutesToTicks(int64_t minutes) {
    return minutes * kTicksPerMinute;
}

// Whole minutes, rounded down also for negative times.
constexpr int64_t ticksToMinutes(Ticks ticks) {
    return ticks >= 0 ? ticks / kTicksPerMinute
                      : -((-ticks + kTicksPerMinute - 1) / kTicksPerMinute);
}

} // namespace corvex
