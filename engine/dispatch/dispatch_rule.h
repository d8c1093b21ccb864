// The dispatch decision. When a machine of a toolset is free, the toolset's rule looks at the
// toolset's three queues (slot 0 priority above 0, 1 priority 0, 2 below 0) and names the lot
// the machine starts, or none: the machine waits for the next arrival.
#pragma once

#include "kernel/sim_time.h"
#include "tesmarin.h"

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

namespace corvex {

// What a rule sees: the queues read-only, the free machine and the clock.
struct DispatchView {
    int32_t toolset = 0;
    int32_t dispatch_type = 0;
    int32_t machine = 0; // the free machine a lot would start on
    Ticks now = 0;
    const std::array<lot_queue, 3>& queues;
};

struct DispatchJob {
    int32_t lot = 0; // lot number to start; 0: wait
    int32_t slot = 0;
    bool called_out = false; // the rule called the plug-in, which may have taken long
};

class DispatchRule {
public:
    virtual ~DispatchRule() = default;
    virtual DispatchJob choose(const DispatchView& view) = 0;
};

// First come, first served: the front of the first non-empty slot.
class FifoRule final : public DispatchRule {
public:
    DispatchJob choose(const DispatchView& view) override;
};

class DispatchPlugin;

// The plug-in's rules: the plug-in orders the first non-empty slot in place, as its interface
// does with the queues registered with it, and the front is taken.
class PluginRule final : public DispatchRule {
public:
    // queue gives the queue of a toolset and slot that the plug-in was handed to reorder.
    using QueueOf = std::function<lot_queue&(int32_t toolset, int32_t slot)>;
    PluginRule(const DispatchPlugin& plugin, QueueOf queue, const lot_table& lots,
               int32_t prio_list)
        : plugin_(plugin), queue_(std::move(queue)), lots_(lots), prio_list_(prio_list) {}
    DispatchJob choose(const DispatchView& view) override;

private:
    const DispatchPlugin& plugin_;
    QueueOf queue_;
    const lot_table& lots_;
    int32_t prio_list_;
};

// The rule of a dispatch type: 1 and 2 are the plug-in's when it is loaded.
constexpr bool usesPlugin(int32_t dispatch_type) {
    return dispatch_type == 1 || dispatch_type == 2;
}

} // namespace corvex
