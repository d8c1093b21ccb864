/*
 * Mirrors a data set's lots in the containers the plug-in reads and reorders. The constructor
 * fills the machine table and run sheets and registers them with the empty queues. From then on a
 * lot is one list node, spliced between parked_, a queue and spare_, so the iterator kept in its
 * Place stays valid. lotEntered must come before the other calls for a lot, and lotLeft or
 * forgetLots ends its stay. order has the plug-in sort a queue in place and copies out the lot
 * numbers.
 */
#include "dispatch/testbed_plugin.h"

#include "dispatch/dispatch_rule.h"
#include "models/smt2020/fab/tool_group.h"

namespace corvex {

TestbedPlugin::TestbedPlugin(std::unique_ptr<DispatchPlugin> plugin, const smt2020::Testbed& model,
                             std::vector<int32_t> processes, int32_t prio_list)
    : prio_list_(prio_list), queues_(model.tool_groups.size()), plugin_(std::move(plugin)) {
    for (const smt2020::ToolGroup& group : model.tool_groups) {
        types_.push_back(group.plugin_dispatch_type);
        machines_.emplace_back(static_cast<std::size_t>(group.tools), 1);
    }
    for (std::size_t r = 0; r < model.routes.size(); ++r) {
        const smt2020::Route& route = model.routes[r];
        // The reader holds a route to the run sheet's 700 steps.
        run_sheet sheet{};
        sheet.reserved0 = processes[r];
        sheet.reserved1 = static_cast<int32_t>(route.steps.size());
        for (std::size_t k = 0; k < route.steps.size() && k < run_sheet_steps; ++k)
            sheet.steps[k].toolset = route.steps[k].tool_group;
        sheets_.push_back(sheet);
        index_.emplace(processes[r], static_cast<int32_t>(r));
        route_lengths_.push_back(static_cast<int32_t>(route.steps.size()));
    }
    plugin_->initMachines(machines_);
    for (std::size_t g = 0; g < queues_.size(); ++g)
        for (int32_t s = 0; s < testbed::kSlots; ++s)
            plugin_->registerQueue(queues_[g][static_cast<std::size_t>(s)], static_cast<int32_t>(g),
                                   s);
    plugin_->updateRunSheets(sheets_, index_);
}

std::vector<bool> TestbedPlugin::groups() const {
    std::vector<bool> follow;
    for (const int32_t type : types_)
        follow.push_back(usesPlugin(type));
    return follow;
}

void TestbedPlugin::lotEntered(int32_t lot, int32_t route, int32_t priority) {
    // Lot numbers start at 1 and index places_ less 1: lot 5 needs a size of 5 and uses entry 4.
    if (places_.size() < static_cast<std::size_t>(lot))
        places_.resize(static_cast<std::size_t>(lot));
    Place& place = placeOf(lot);
    if (spare_.empty())
        parked_.emplace_back();
    else
        parked_.splice(parked_.end(), spare_, spare_.begin());
    place.node = std::prev(parked_.end());
    place.list = &parked_;
    *place.node = lot_type{};
    place.node->lot_id = lot;
    place.node->run_sheet_no = sheets_[static_cast<std::size_t>(route)].reserved0;
    lot_data& data = lots_[lot];
    data = lot_data{};
    data.route_length = route_lengths_[static_cast<std::size_t>(route)];
    data.attribute = testbed::slotOf(priority);
    place.data = &data;
}

void TestbedPlugin::lotQueued(int32_t lot, int32_t group, int slot, int32_t step, Ticks now) {
    Place& place = placeOf(lot);
    lot_queue& queue = queues_[static_cast<std::size_t>(group)][static_cast<std::size_t>(slot)];
    // place.list names the list that holds the node now, which splice needs as its source; it is
    // updated right after the move so that the next move starts from the right list.
    queue.splice(queue.end(), *place.list, place.node);
    place.list = &queue;
    place.node->step = step;
    place.data->queue_entry_time = clampToInt32(ticksToMinutes(now));
}

void TestbedPlugin::lotTaken(int32_t lot) {
    Place& place = placeOf(lot);
    parked_.splice(parked_.end(), *place.list, place.node);
    place.list = &parked_;
}

// A lot that changes slot goes to the end of its new slot and keeps its queue entry time, as
// on the demo fab.
void TestbedPlugin::priorityChanged(int32_t lot, int32_t priority, int32_t group) {
    Place& place = placeOf(lot);
    place.data->attribute = testbed::slotOf(priority);
    // A negative group means the lot is in no queue: its attribute changes, but its node stays
    // where it is.
    if (group < 0)
        return;
    lot_queue& queue = queues_[static_cast<std::size_t>(group)]
                              [static_cast<std::size_t>(testbed::slotOf(priority))];
    queue.splice(queue.end(), *place.list, place.node);
    place.list = &queue;
}

void TestbedPlugin::lotLeft(int32_t lot) {
    Place& place = placeOf(lot);
    spare_.splice(spare_.end(), *place.list, place.node);
    lots_.erase(lot);
    // Clearing the place drops the pointer to the lot_data entry just erased.
    place = {};
}

// Moves the nodes to spare_ instead of freeing them, so the next lots reuse them. The queues are
// emptied but keep their addresses, and the plug-in needs no new registration.
void TestbedPlugin::forgetLots() {
    for (auto& slots : queues_)
        for (lot_queue& queue : slots)
            spare_.splice(spare_.end(), queue);
    spare_.splice(spare_.end(), parked_);
    lots_.clear();
    places_.clear();
}

void TestbedPlugin::order(int32_t group, int slot, Ticks now, std::vector<int32_t>& lots) {
    lot_queue& queue = queues_[static_cast<std::size_t>(group)][static_cast<std::size_t>(slot)];
    // A queue of none or one is already in order, so the plug-in is not called.
    if (queue.size() >= 2)
        plugin_->sort(clampToInt32(ticksToMinutes(now)), group,
                      types_[static_cast<std::size_t>(group)], prio_list_, queue, lots_);
    lots.clear();
    for (const lot_type& lot : queue)
        lots.push_back(lot.lot_id);
}

} // namespace corvex
