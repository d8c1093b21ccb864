/*
 * Turns the machine clocks into usage percentages over two windows, one from the end of the
 * warm-up and one from the start of the interval. The clocks run on without being reset;
 * warmupEnded and intervalStarted save their readings, and later queries subtract the saved
 * reading from the current one. Each must therefore be called at the moment its window opens.
 * Periods still open count up to the time asked.
 */
#include "models/demo/fab/statistics.h"

#include <algorithm>
#include <cmath>

namespace corvex {

namespace {

// Rounded to the nearest whole percent and kept within 0 to 100: 1 of 3 gives 33, and an empty
// window gives 0.
int32_t percentOf(Ticks part, Ticks whole) {
    if (whole <= 0)
        return 0;
    const double p = 100.0 * static_cast<double>(part) / static_cast<double>(whole);
    return static_cast<int32_t>(std::clamp(std::lround(p), 0L, 100L));
}

} // namespace

FabStatistics::FabStatistics(std::size_t toolsets, Ticks warmup_end, Ticks sampling_interval)
    : toolsets_(toolsets), warmup_end_(warmup_end),
      results_(warmup_end, sampling_interval, toolsets) {}

Ticks FabStatistics::ToolsetClock::usedUpTo(Ticks now) const {
    Ticks sum = 0;
    for (const MachineClock& m : machines)
        sum += m.usedUpTo(now);
    return sum;
}

const FabStatistics::ToolsetClock* FabStatistics::toolset(int32_t t) const {
    if (t < 0 || t >= static_cast<int32_t>(toolsets_.size()))
        return nullptr;
    return &toolsets_[static_cast<std::size_t>(t)];
}

void FabStatistics::machineCountChanged(int32_t t, int32_t count, Ticks now) {
    ToolsetClock& ts = toolsets_[static_cast<std::size_t>(t)];
    // Capacity so far is closed at the old count before the new one applies: 2 machines for 100
    // ticks, then 3 for 50, make 200 + 150 = 350.
    ts.capacity_total = ts.capacityUpTo(now);
    ts.capacity_since = now;
    ts.count = count;
    // Never shrinks, so a removed machine that is still finishing its lot keeps its clock.
    if (static_cast<std::size_t>(count) > ts.machines.size())
        ts.machines.resize(static_cast<std::size_t>(count));
}

void FabStatistics::warmupEnded(Ticks now) {
    for (ToolsetClock& ts : toolsets_) {
        ts.warm_capacity = ts.capacityUpTo(now);
        ts.warm_busy = ts.warm_down = ts.warm_maintenance = 0;
        for (const MachineClock& m : ts.machines) {
            ts.warm_busy += m.busy.upTo(now);
            ts.warm_down += m.down.upTo(now);
            ts.warm_maintenance += m.maintenance.upTo(now);
        }
    }
}

results::ToolsetTimes FabStatistics::windowTimes(int32_t t, Ticks now) const {
    results::ToolsetTimes times;
    const ToolsetClock* ts = toolset(t);
    if (ts == nullptr || now <= warmup_end_)
        return times;
    // Starts at minus the saved reading, so adding the clocks leaves the window's share: 40 busy
    // at the end of the warm-up and 100 now give 60.
    times.busy = -ts->warm_busy;
    times.down = -ts->warm_down;
    times.maintenance = -ts->warm_maintenance;
    for (const MachineClock& m : ts->machines) {
        times.busy += m.busy.upTo(now);
        times.down += m.down.upTo(now);
        times.maintenance += m.maintenance.upTo(now);
    }
    times.capacity = ts->capacityUpTo(now) - ts->warm_capacity;
    return times;
}

void FabStatistics::intervalStarted(Ticks now) {
    for (ToolsetClock& ts : toolsets_) {
        ts.recent_capacity = ts.capacityUpTo(now);
        ts.recent_used = 0;
        for (MachineClock& m : ts.machines) {
            // Saved per machine as well as in the sum, for recentMachineUse.
            m.recent_used = m.usedUpTo(now);
            ts.recent_used += m.recent_used;
        }
    }
    recent_since_ = now;
}

// The time not available for more work: the window's busy, down and maintenance shares.
int32_t FabStatistics::lastUse(int32_t t, Ticks now) const {
    const results::ToolsetTimes w = windowTimes(t, now);
    return percentOf(w.busy + w.down + w.maintenance, w.capacity);
}

int32_t FabStatistics::recentUse(int32_t t, Ticks now) const {
    const ToolsetClock* ts = toolset(t);
    if (ts == nullptr)
        return 0;
    return percentOf(ts->usedUpTo(now) - ts->recent_used,
                     ts->capacityUpTo(now) - ts->recent_capacity);
}

int32_t FabStatistics::recentMachineUse(int32_t t, int32_t m, Ticks now) const {
    const ToolsetClock* ts = toolset(t);
    if (ts == nullptr || m < 0 || m >= static_cast<int32_t>(ts->machines.size()))
        return 0;
    const MachineClock& mc = ts->machines[static_cast<std::size_t>(m)];
    // One machine's capacity is simply the time elapsed since the interval started.
    return percentOf(mc.usedUpTo(now) - mc.recent_used, now - recent_since_);
}

} // namespace corvex
