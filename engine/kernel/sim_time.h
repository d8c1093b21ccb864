// Simulated time: whole ticks, a thousand to the minute, so event keys are integers and
// fractional minutes from the model files survive.
#pragma once

#include <algorithm>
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

// The minute clock as the 32-bit interfaces carry it.
constexpr int32_t clampToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace corvex
