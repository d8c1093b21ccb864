/*
 * Holds the failure and repair distributions per toolset, and keeps the length of each planned
 * maintenance under the number of its event until that event is handled.
 */
#include "models/demo/fab/downtime.h"

#include <algorithm>

namespace corvex {

Breakdowns::Breakdowns(const std::vector<ToolsetSpec>& toolsets) {
    calendars_.reserve(toolsets.size());
    // Entries follow toolset order, and a mean time between failures of 0 or less marks a toolset
    // without breakdowns.
    for (const ToolsetSpec& t : toolsets)
        calendars_.push_back({t.mean_time_between_failures > 0,
                              Distribution::exponential(t.mean_time_between_failures),
                              Distribution::exponential(t.mean_time_to_repair)});
}

void MaintenancePlan::plan(EventList& events, int32_t toolset, int32_t machine, Ticks at, Ticks now,
                           int32_t minutes) {
    // A time already past is moved to now: planned for minute 50 at minute 80, it falls due at 80.
    minutes_[events.push(std::max(at, now), EventKind::MaintenanceDue, toolset, machine)] = minutes;
}

std::optional<int32_t> MaintenancePlan::take(EventNumber event) {
    const auto entry = minutes_.find(event);
    if (entry == minutes_.end())
        return std::nullopt;
    const int32_t minutes = entry->second;
    // Erased on the first take, so a second take of the same event gives nullopt.
    minutes_.erase(entry);
    return minutes;
}

} // namespace corvex
