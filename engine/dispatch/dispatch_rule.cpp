/*
 * Picks the next lot from the lowest-numbered non-empty slot: FifoRule takes its front as it
 * stands, PluginRule lets the plug-in reorder that queue first.
 */
#include "dispatch_rule.h"

#include "dispatch_plugin.h"

namespace corvex {

namespace {

int32_t firstWaitingSlot(const DispatchView& view) {
    for (int32_t slot = 0; slot < 3; ++slot)
        if (!view.queues[static_cast<std::size_t>(slot)].empty())
            return slot;
    return -1;
}

DispatchJob frontOf(const DispatchView& view, int32_t slot) {
    return {view.queues[static_cast<std::size_t>(slot)].front().lot_id, slot};
}

} // namespace

DispatchJob FifoRule::choose(const DispatchView& view) {
    const int32_t slot = firstWaitingSlot(view);
    return slot < 0 ? DispatchJob{} : frontOf(view, slot);
}

DispatchJob PluginRule::choose(const DispatchView& view) {
    const int32_t slot = firstWaitingSlot(view);
    if (slot < 0)
        return {};
    lot_queue& queue = queue_(view.toolset, slot);
    // A single lot needs no ordering, so the plug-in call and its cost are spared.
    if (queue.size() < 2)
        return frontOf(view, slot);
    plugin_.sort(clampToInt32(ticksToMinutes(view.now)), view.toolset, view.dispatch_type,
                 prio_list_, queue, lots_);
    // The view must refer to the same list that queue_ returned, so that this front is the sorted
    // one.
    DispatchJob job = frontOf(view, slot);
    job.called_out = true; // a sort of a long queue can take milliseconds
    return job;
}

} // namespace corvex
