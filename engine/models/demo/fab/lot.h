// A lot and the route it follows: its state, its steps, and a lot entered by command.
#pragma once

#include "kernel/random.h"
#include "kernel/sim_time.h"
#include "tesmarin.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvex {

enum class LotState : uint8_t { Waiting, InProcess, Stored, Ready, Scrapped };
const char* stateWord(LotState state);

// FindLot's answers for lots that are at no toolset.
constexpr int32_t kFindStored = 9990;
constexpr int32_t kFindScrapped = 9997;
constexpr int32_t kFindReady = 9998;
constexpr int32_t kFindUnknown = 9999;

constexpr int32_t kMaxLots = 1000000; // per run; a mistyped interval must not eat the memory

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

struct NewLot {
    int32_t process = 0;
    int32_t product = 0;
    int32_t wafers = 25;
    int32_t attribute = 0;
    int32_t priority = 0;
    int32_t step = 0;
    int32_t flow_factor_x10 = 0;
    Ticks start = 0;
    bool save = false;
};

// The ranges of a lot's values, one table for both models and every way a lot comes in: the
// reason it is refused, empty when its values fit. A start may lie at most 2147483647 minutes
// before the end of the run (total), so that its age fits a lot-status file, and not after now.
std::string lotRangeProblem(const NewLot& lot, Ticks now, Ticks total);

// The status text of a run that reached kMaxLots, sent once.
std::string lotLimitText();

// Reads "1 process product wafers attribute priority step flowfactor"; false when the text is
// not such a command. Blank text is no command: true with has_lot false.
bool parseNewLotCommand(std::string_view text, bool& has_lot, NewLot& lot);

} // namespace corvex
