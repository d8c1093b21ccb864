// A lot entered by command, by a lot-status file or by a lot-start rule, whichever model runs:
// its values and the ranges they must keep.
#pragma once

#include "kernel/sim_time.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace corvex {

constexpr int32_t kMaxLots = 1000000; // per run; a mistyped interval must not eat the memory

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
