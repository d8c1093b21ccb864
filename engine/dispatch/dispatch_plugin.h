// The link to the Tesmarin dispatch plug-in: loaded from the engine's own folder, its six
// exports looked up by name, released when the fab is destroyed.
#pragma once

#include "shared_library.h"
#include "tesmarin.h"

#include <string>

namespace corvex {

// The folder of the library the engine is linked into, where it looks for the plug-in.
std::string engineFolder();

class DispatchPlugin {
public:
    // Loads libTesmarin.so from folder (with trailing '/'); false with error() on failure.
    bool load(const std::string& folder);
    const std::string& error() const { return error_; }

    void initMachines(const machine_table& machines) const;
    void registerQueue(const lot_queue& queue, int32_t toolset, int32_t slot) const;
    void updateRunSheets(const run_sheet_array& sheets, const run_sheet_index& index) const;
    // Sets the clock, then orders the queue; returns _Sort_Queue's result.
    int32_t sort(int32_t clock, int32_t toolset, int32_t dispatch_type, int32_t prio_list,
                 lot_queue& queue, const lot_table& lots) const;
    const char* report() const { return get_debug_info_(); }

private:
    platform::SharedLibrary library_;
    std::string error_;
    tesmarin_api_init_mach_fn init_mach_ = nullptr;
    tesmarin_api_init_queues_fn init_queues_ = nullptr;
    tesmarin_update_rs_fn update_rs_ = nullptr;
    tesmarin_update_clock_fn update_clock_ = nullptr;
    tesmarin_sort_queue_fn sort_queue_ = nullptr;
    tesmarin_get_debug_info_fn get_debug_info_ = nullptr;
};

} // namespace corvex
