// A toolset: its machines with their states, and its three queues.
#pragma once

#include "kernel/random.h"
#include "kernel/sim_time.h"
#include "models/demo/fab/events.h"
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
    EventNumber event = 0; // its ProcessDone or MachineUp to come; any other is stale
    EventNumber fail_event = 0;
    Ticks busy_since = 0; // start of the current processing: the lot's time on machines
    Ticks job_start = 0;  // the lot's start on it, before any breakdown
    Ticks busy_until = 0;
    Ticks remaining = 0; // of the interrupted lot
    Ticks pending_maintenance = 0;
    RandomStream rng;
};

struct Toolset {
    std::string name;
    int32_t dispatch_type = 0;
    std::array<lot_queue, 3> queues; // slot 0 priority above 0, 1 priority 0, 2 below 0
    std::vector<Machine> machines;   // index = machine number; those >= count are leaving or gone
    int32_t count = 0;
    std::vector<uint64_t> idle_bits;
    int32_t idle = 0;

    int32_t waiting() const {
        return static_cast<int32_t>(queues[0].size() + queues[1].size() + queues[2].size());
    }
};

} // namespace corvex
