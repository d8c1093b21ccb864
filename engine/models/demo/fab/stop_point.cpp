/*
 * Checks a lot or a toolset's queue against one stop condition and returns the reason in words, or
 * an empty string when it is not met.
 */
#include "models/demo/fab/stop_point.h"

namespace corvex {

std::string StopPoint::metBy(const Lot& lot, int32_t toolset, int32_t waiting) const {
    if (mode == 1 && lot.number == a && lot.step == b)
        return "lot " + std::to_string(lot.number) + " reached step " + std::to_string(lot.step);
    if (mode == 2 && lot.process == a && lot.step == b)
        return "lot " + std::to_string(lot.number) + " of process " + std::to_string(lot.process) +
               " reached step " + std::to_string(lot.step);
    // At least b lots, whereas a step must match exactly.
    if (mode == 3 && toolset == a && waiting >= b)
        return "the buffer of toolset " + std::to_string(toolset) + " reached " +
               std::to_string(waiting) + " lots";
    return {};
}

} // namespace corvex
