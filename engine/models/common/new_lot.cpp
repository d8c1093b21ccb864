/*
 * Reads a lot command into a NewLot and checks a lot's values against the allowed ranges. Parsing
 * judges only the form, so a well-formed command can still be refused by lotRangeProblem, which
 * returns an empty string when it finds nothing.
 */
#include "models/common/new_lot.h"

#include "api/command_line.h"
#include "models/common/model_files.h"

namespace corvex {

bool parseNewLotCommand(std::string_view text, bool& has_lot, NewLot& lot) {
    const std::vector<std::string_view> words = splitWords(text, " \t");
    has_lot = false;
    // A blank text is valid and simply carries no lot; false is kept for malformed commands.
    if (words.empty())
        return true;
    int32_t code = 0;
    if (words.size() != 8 || !parseInt32(words[0], code) || code != 1)
        return false;
    // Filled locally, so a bad word leaves the caller's lot untouched.
    NewLot l;
    // The attribute comes before the priority here, unlike in the lot-start file.
    if (!parseInt32(words[1], l.process) || !parseInt32(words[2], l.product) ||
        !parseInt32(words[3], l.wafers) || !parseInt32(words[4], l.attribute) ||
        !parseInt32(words[5], l.priority) || !parseInt32(words[6], l.step) ||
        !parseFlowFactor(words[7], l.flow_factor_x10))
        return false;
    has_lot = true;
    lot = l;
    return true;
}

std::string lotRangeProblem(const NewLot& lot, Ticks now, Ticks total) {
    // Keeps total minus start within INT32_MAX minutes. With total at minute 1440, the earliest
    // start is minute -2147482207.
    const Ticks earliest = total - minutesToTicks(INT32_MAX);
    // Process, step and attribute are not tested here.
    if (lot.wafers < 1 || lot.wafers > kMaxWafers)
        return "the wafer count must be 1 to " + std::to_string(kMaxWafers);
    if (lot.product < 0)
        return "the product must be 0 or more";
    if (lot.priority < kMinPriority)
        return "the priority must be " + std::to_string(kMinPriority) + " or more";
    if (lot.flow_factor_x10 < 0 || lot.flow_factor_x10 > kMaxFlowFactorX10)
        return "the flow factor must be 0 to " + std::to_string(kMaxFlowFactorX10 / 10);
    if (lot.start > now) // its cycle time would come out negative
        return "the start time lies after minute " + std::to_string(ticksToMinutes(now));
    if (lot.start < earliest)
        return "the start time lies before minute " + std::to_string(ticksToMinutes(earliest)) +
               "; the lot's age at the end of the run would not fit a lot-status file";
    return {};
}

std::string lotLimitText() {
    return "Releases stopped: the run holds " + std::to_string(kMaxLots) + " lots";
}

} // namespace corvex
