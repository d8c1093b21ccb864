// A lot of the demo fab and the route it follows: its state and its steps.
#pragma once

#include "kernel/random.h"
#include "kernel/sim_time.h"
#include "models/common/new_lot.h"
#include "tesmarin.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvex {

enum class LotState : uint8_t { Waiting, InProcess, Stored, Ready, Scrapped };
const char* stateWord(LotState state);

// The queue slot of a priority: 0 above 0, 1 at 0, 2 below.
constexpr int32_t slotOf(int32_t priority) {
    return priority > 0 ? 0 : (priority == 0 ? 1 : 2);
}

struct Step {
    int32_t toolset = 0;
    int32_t scrap_per_mille = 0;
    Distribution lot_time; // per lot, drawn from the lot's own stream
    Ticks per_wafer = 0;
};

struct Route {
    int32_t process = 0;
    std::vector<Step> steps;
};

struct Lot {
    int32_t number = 0;
    int32_t process = 0;
    int32_t route = 0; // position in the run sheets
    int32_t product = 0;
    int32_t wafers = 0;
    int32_t priority = 0;
    int32_t attribute = 0;
    int32_t step = 0;
    int32_t flow_factor_x10 = 0;
    int32_t toolset = -1; // where it waits, is processed or was stored
    int32_t machine = -1;
    LotState state = LotState::Waiting;
    bool save = false;
    Ticks start = 0;
    Ticks finish = 0;
    Ticks processed = 0; // time spent on machines: the raw process time of its flow factor
    Ticks queued = 0;    // joined the queue of its step
    RandomStream rng;
    lot_queue::iterator node; // its queue element, in a toolset queue or parked
    lot_data* data = nullptr; // its entry in the lot table while it is in the fab
};

} // namespace corvex
