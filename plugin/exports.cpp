// The six exports. The state lives in this library's static storage: built when the library
// is loaded and destroyed when its last handle is closed (the library is built without
// STB_GNU_UNIQUE symbols, so it really unloads).
#include "dispatcher.h"
#include "tesmarin.h"

namespace {
tesmarin::Dispatcher state;
} // namespace

extern "C" {

bool _ApiInitMach(const machine_table& machines, const void*, const int32_t*) {
    state.initMachines(machines);
    return true;
}

bool _ApiInitQueues(const lot_queue& queue, const int32_t* toolset, const int32_t* slot) {
    state.registerQueue(queue, *toolset, *slot);
    return true;
}

int32_t _Update_Rs(const run_sheet_array& sheets, const run_sheet_index& index) {
    state.updateRunSheets(sheets, index);
    return 0;
}

bool _UpdateClock(const int32_t* clock) {
    state.updateClock(*clock);
    return true;
}

int32_t _Sort_Queue(const int32_t* toolset, const int32_t* dispatch_type, const int32_t* prio_list,
                    lot_queue& queue, const lot_table& lots) {
    return state.sortQueue(*toolset, *dispatch_type, *prio_list, queue, lots);
}

const char* _GetDebugInfo() {
    return state.snapshot();
}

} // extern "C"
