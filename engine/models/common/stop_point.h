// A stop point set between intervals: the run stops when a given lot, or any lot of a given
// process, reaches a step, or when a toolset's buffer reaches a size. Both models keep one.
#pragma once

#include "kernel/sim_time.h"

#include <cstdint>
#include <string>

namespace corvex {

struct StopPoint {
    int32_t mode = 0; // 0 none; 1 lot a at step b; 2 process a at step b; 3 toolset a, b lots
    int32_t a = 0;
    int32_t b = 0;

    static bool knownMode(int32_t mode) { return mode >= 0 && mode <= 3; }
    // What a lot that has just joined the queues of toolset `toolset`, which now holds
    // `waiting` lots, meets of this stop point, as the status text says it; empty when nothing.
    template <typename Lot>
    std::string metBy(const Lot& lot, int32_t toolset, int32_t waiting) const {
        return metBy(lot.number, lot.process, lot.step, toolset, waiting);
    }
    std::string metBy(int32_t lot, int32_t process, int32_t step, int32_t toolset,
                      int32_t waiting) const;
};

// The status texts of a stop point met (`met` as metBy gives it) and of a mode refused.
std::string stopMetText(Ticks now, const std::string& met);
std::string unknownStopModeText(int32_t mode);

} // namespace corvex
