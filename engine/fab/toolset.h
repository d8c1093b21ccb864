// A toolset: its machines with their busy and down clocks, its three queues and the usage
// windows of the statistics.
#pragma once

#include "kernel/event_list.h"
#include "kernel/random.h"
#include "kernel/sim_time.h"
#include "tesmarin.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace corvex {

struct Machine {
    enum class State : uint8_t { Idle, Busy, Down, Retired };
    State state = State::Idle;
    bool retiring = false; // removed by a lower machine count; leaves when it is free
    bool failed = false;   // down for a repair rather than a maintenance
    int32_t lot = -1;      // lot index in process, kept while a breakdown interrupts it
    int32_t setup = -1;    // setup state, for sequence-dependent setups
    EventNumber event = 0; // its ProcessDone or MachineUp to come; any other is stale
    EventNumber fail_event = 0;
    Ticks busy_since = 0;
    Ticks busy_until = 0;
    Ticks busy_total = 0; // closed busy periods
    Ticks down_since = 0;
    Ticks down_total = 0; // closed periods down for repair or maintenance
    Ticks remaining = 0;  // of the interrupted lot
    Ticks pending_maintenance = 0;
    Ticks warm_used = 0;   // used time at the end of the warm-up
    Ticks recent_used = 0; // used time at the start of the last simulate call
    RandomStream rng;

    Ticks busyUpTo(Ticks now) const {
        return busy_total + (state == State::Busy ? now - busy_since : 0);
    }
    // Time not available for more work: processing or down. A breakdown stops the busy clock,
    // so busy time alone would hide a toolset whose repairs make it the bottleneck.
    Ticks usedUpTo(Ticks now) const {
        return busyUpTo(now) + down_total + (state == State::Down ? now - down_since : 0);
    }
};

struct Toolset {
    std::string name;
    int32_t dispatch_type = 0;
    int32_t max_batch = 1; // lots per machine run; batching machines take several
    bool fails = false;
    Distribution time_to_failure;
    Distribution time_to_repair;
    std::array<lot_queue, 3> queues; // slot 0 priority above 0, 1 priority 0, 2 below 0
    std::vector<Machine> machines;   // index = machine number; those >= count are leaving or gone
    int32_t count = 0;
    std::vector<uint64_t> idle_bits;
    int32_t idle = 0;
    Ticks capacity_total = 0; // machine time up to capacity_since
    Ticks capacity_since = 0;
    Ticks warm_used = 0, warm_capacity = 0;
    Ticks recent_used = 0, recent_capacity = 0;

    int32_t waiting() const {
        return static_cast<int32_t>(queues[0].size() + queues[1].size() + queues[2].size());
    }
    Ticks capacityUpTo(Ticks now) const { return capacity_total + count * (now - capacity_since); }
    Ticks usedUpTo(Ticks now) const {
        Ticks sum = 0;
        for (const Machine& m : machines)
            sum += m.usedUpTo(now);
        return sum;
    }
};

} // namespace corvex
