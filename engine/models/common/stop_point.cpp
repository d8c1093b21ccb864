/*
 * Turns the check of a stop point into status text, so one string carries both the answer and the
 * message.
 */
#include "models/common/stop_point.h"

namespace corvex {

std::string StopPoint::metBy(int32_t lot, int32_t process, int32_t step, int32_t toolset,
                             int32_t waiting) const {
    if (mode == 1 && lot == a && step == b)
        return "lot " + std::to_string(lot) + " reached step " + std::to_string(step);
    if (mode == 2 && process == a && step == b)
        return "lot " + std::to_string(lot) + " of process " + std::to_string(process) +
               " reached step " + std::to_string(step);
    // Modes 1 and 2 need the exact step, but a buffer counts from its size upward: with b = 10, 9
    // waiting lots give an empty text, while 10 or 12 meet it.
    if (mode == 3 && toolset == a && waiting >= b)
        return "the buffer of toolset " + std::to_string(toolset) + " reached " +
               std::to_string(waiting) + " lots";
    return {};
}

std::string stopMetText(Ticks now, const std::string& met) {
    return "Stop point met at minute " + std::to_string(ticksToMinutes(now)) + ": " + met;
}

std::string unknownStopModeText(int32_t mode) {
    return "Stop mode " + std::to_string(mode) + " unknown; use 1, 2, 3 or 0";
}

} // namespace corvex
