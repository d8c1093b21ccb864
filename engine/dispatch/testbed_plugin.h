// The Tesmarin plug-in on an SMT2020 data set: the containers it is handed on the demo fab,
// kept for the data set's lots as they move, so that a plug-in sees one model like the other.
// A tool group is a toolset; a route (route_N.txt) a run sheet numbered N; a lot's attribute is
// its priority class as the queue slots number it (0 super hot, 1 hot, 2 regular).
#pragma once

#include "dispatch/dispatch_plugin.h"
#include "models/smt2020/fab/dispatch.h"
#include "models/smt2020/files/testbed.h"

#include <array>
#include <memory>
#include <vector>

namespace corvex {

class TestbedPlugin final : public testbed::PluginLink {
public:
    // Hands the plug-in the model's tool groups, their queues and its routes. Group g follows
    // the plug-in in dispatch type `types[g]` (1 or 2; 0: not at all); `processes` gives each
    // route its number N.
    TestbedPlugin(std::unique_ptr<DispatchPlugin> plugin, const smt2020::Testbed& model,
                  std::vector<int32_t> processes, int32_t prio_list);
    // The plug-in keeps the queues' addresses.
    TestbedPlugin(const TestbedPlugin&) = delete;
    TestbedPlugin& operator=(const TestbedPlugin&) = delete;

    // Which groups follow the plug-in.
    std::vector<bool> groups() const;
    const char* report() const { return plugin_->report(); }

    void lotEntered(int32_t lot, int32_t route, int32_t priority) override;
    void lotQueued(int32_t lot, int32_t group, int slot, int32_t step, Ticks now) override;
    void lotTaken(int32_t lot) override;
    void priorityChanged(int32_t lot, int32_t priority, int32_t group) override;
    void lotLeft(int32_t lot) override;
    void forgetLots() override;
    void order(int32_t group, int slot, Ticks now, std::vector<int32_t>& lots) override;

    // As the plug-in sees them, for tests.
    const lot_queue& queue(int32_t group, int slot) const {
        return queues_[static_cast<std::size_t>(group)][static_cast<std::size_t>(slot)];
    }
    const lot_table& lots() const { return lots_; }
    const run_sheet_array& runSheets() const { return sheets_; }
    const run_sheet_index& runSheetIndex() const { return index_; }

private:
    struct Place {
        lot_queue::iterator node;
        lot_queue* list = nullptr; // parked_ while the lot does not wait
        lot_data* data = nullptr;
    };
    Place& placeOf(int32_t lot) { return places_[static_cast<std::size_t>(lot - 1)]; }

    std::vector<int32_t> types_;
    int32_t prio_list_ = 0;
    std::vector<int32_t> route_lengths_;
    machine_table machines_;
    run_sheet_array sheets_;
    run_sheet_index index_;
    lot_table lots_; // the lots in the fab
    // Never resized once registered: the plug-in reads the queues where they are.
    std::vector<std::array<lot_queue, 3>> queues_;
    lot_queue parked_;          // the nodes of lots in the fab that wait nowhere
    lot_queue spare_;           // nodes of lots gone, for the next ones
    std::vector<Place> places_; // by lot number - 1
    // Last, so that the plug-in is unloaded before the queues it knows go.
    std::unique_ptr<DispatchPlugin> plugin_;
};

} // namespace corvex
