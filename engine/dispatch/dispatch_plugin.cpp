/*
 * Binds the plug-in's six exports to function pointers and forwards the engine's calls through
 * them, with scalars passed by address. load must succeed before the other calls, because they use
 * the pointers without a null check.
 */
#include "dispatch/dispatch_plugin.h"

namespace corvex {

std::string engineFolder() {
    static const int anchor = 0;
    return platform::folderOfAddress(&anchor);
}

bool DispatchPlugin::load(const std::string& folder) {
    const std::string path = folder + "libTesmarin.so";
    if (!library_.open(path)) {
        error_ = "Could not load the dispatch plug-in: " + library_.error();
        return false;
    }
    auto find = [&](auto& target, const char* name) {
        target = reinterpret_cast<std::remove_reference_t<decltype(target)>>(library_.symbol(name));
        // The first missing name is the one reported; the later lookups still run but leave the
        // message alone.
        if (target == nullptr && error_.empty())
            error_ = "The dispatch plug-in " + path + " lacks " + name;
    };
    find(init_mach_, "_ApiInitMach");
    find(init_queues_, "_ApiInitQueues");
    find(update_rs_, "_Update_Rs");
    find(update_clock_, "_UpdateClock");
    find(sort_queue_, "_Sort_Queue");
    find(get_debug_info_, "_GetDebugInfo");
    // The plug-in is taken whole or not at all: one missing export closes the library again.
    if (!error_.empty()) {
        library_.close();
        return false;
    }
    return true;
}

void DispatchPlugin::initMachines(const machine_table& machines) const {
    // The count is the number of toolsets, since the table has one entry per toolset.
    const auto count = static_cast<int32_t>(machines.size());
    init_mach_(machines, nullptr, &count);
}

void DispatchPlugin::registerQueue(const lot_queue& queue, int32_t toolset, int32_t slot) const {
    init_queues_(queue, &toolset, &slot);
}

void DispatchPlugin::updateRunSheets(const run_sheet_array& sheets,
                                     const run_sheet_index& index) const {
    update_rs_(sheets, index);
}

int32_t DispatchPlugin::sort(int32_t clock, int32_t toolset, int32_t dispatch_type,
                             int32_t prio_list, lot_queue& queue, const lot_table& lots) const {
    update_clock_(&clock);
    return sort_queue_(&toolset, &dispatch_type, &prio_list, queue, lots);
}

} // namespace corvex
