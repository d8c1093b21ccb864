// Downtime calendars: random breakdowns of each toolset's machines, and maintenance planned
// for a machine at a given time. When a machine may go down is the machines' business
// (fab/machines.cpp); these say when downtime falls due and how long it lasts.
#pragma once

#include "kernel/random.h"
#include "kernel/sim_time.h"
#include "models/common/model_files.h"
#include "models/demo/fab/events.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace corvex {

// Exponential time between failures, counted from the end of the last repair, and exponential
// repair time, per toolset; a toolset without a time between failures never fails. The draws
// come from the machine's own stream.
class Breakdowns {
public:
    explicit Breakdowns(const std::vector<ToolsetSpec>& toolsets);

    bool fails(int32_t toolset) const { return at(toolset).fails; }
    // Schedules the machine's next failure from now and returns its event.
    EventNumber scheduleFailure(EventList& events, int32_t toolset, int32_t machine, Ticks now,
                                RandomStream& rng) const {
        return events.push(now + at(toolset).time_to_failure.sample(rng), EventKind::MachineFail,
                           toolset, machine);
    }
    Ticks repairTime(int32_t toolset, RandomStream& rng) const {
        return at(toolset).time_to_repair.sample(rng);
    }

private:
    struct Calendar {
        bool fails = false;
        Distribution time_to_failure;
        Distribution time_to_repair;
    };
    const Calendar& at(int32_t toolset) const {
        return calendars_[static_cast<std::size_t>(toolset)];
    }

    std::vector<Calendar> calendars_;
};

// Maintenance entries to come, each a MaintenanceDue event and its minutes.
class MaintenancePlan {
public:
    // Plans `minutes` of maintenance on a machine at `at`, or now when that has passed.
    void plan(EventList& events, int32_t toolset, int32_t machine, Ticks at, Ticks now,
              int32_t minutes);
    // The minutes of the entry whose event has come, which leaves the plan; none for an event
    // the plan does not hold.
    std::optional<int32_t> take(EventNumber event);
    std::size_t size() const { return minutes_.size(); }

private:
    std::unordered_map<EventNumber, int32_t> minutes_;
};

} // namespace corvex
