/*
 * Numbers the locations of the tool groups and fills a square table of move times between them,
 * which stays at zero when transport is off.
 */
#include "models/smt2020/fab/transport.h"

#include "models/smt2020/fab/distributions.h"

#include <map>
#include <string>

namespace corvex::testbed {

TransportTable::TransportTable(const smt2020::Testbed& model, bool whole_width, bool enabled) {
    std::map<std::string, int32_t> ids;
    for (const smt2020::ToolGroup& group : model.tool_groups) {
        // A known location keeps its number, a new one gets the next: A, B, A become 0, 1, 0.
        location_.push_back(
            ids.emplace(group.location, static_cast<int32_t>(ids.size())).first->second);
    }
    locations_ = static_cast<int32_t>(ids.size());
    moves_.assign(static_cast<std::size_t>(locations_ * locations_), Distribution::constant(0));
    if (!enabled)
        return;
    for (const smt2020::Transport& move : model.transports) {
        const auto from = ids.find(move.from);
        const auto to = ids.find(move.to);
        // Rows are origins: with 3 locations, 1 to 2 is entry 5.
        if (from != ids.end() && to != ids.end())
            moves_[static_cast<std::size_t>(from->second * locations_ + to->second)] =
                toDistribution(move.time, whole_width);
    }
}

} // namespace corvex::testbed
