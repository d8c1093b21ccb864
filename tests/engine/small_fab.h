// Small fabs for the engine's tests: one route (process 1) over a few toolsets, release rules
// and lots built in a line each.
#pragma once

#include "fab.h"

#include <utility>
#include <vector>

namespace corvex_test {

using corvex::Ticks;

constexpr Ticks kMinute = corvex::kTicksPerMinute;

inline corvex::Options options(int32_t total_minutes) {
    corvex::Options o;
    o.total_minutes = total_minutes;
    return o;
}

inline corvex::ToolsetSpec toolset(int32_t machines, int32_t dispatch_type = 0) {
    corvex::ToolsetSpec t;
    t.name = "ts";
    t.machines = machines;
    t.dispatch_type = dispatch_type;
    return t;
}

inline corvex::StepSpec step(int32_t t, int32_t per_lot, int32_t per_wafer = 0, int32_t scrap = 0) {
    return {t, per_lot * kMinute, per_wafer * kMinute, scrap};
}

inline corvex::ReleaseRule rule(int32_t first, int32_t interval, int32_t lots,
                                int32_t wafers = 25) {
    corvex::ReleaseRule r;
    r.first_start = first * kMinute;
    r.interval = interval * kMinute;
    r.lots = lots;
    r.process = 1;
    r.wafers = wafers;
    return r;
}

inline corvex::NewLot newLot(int32_t attribute = 0, int32_t priority = 0) {
    corvex::NewLot l;
    l.process = 1;
    l.attribute = attribute;
    l.priority = priority;
    return l;
}

struct SmallFab {
    SmallFab(std::vector<corvex::ToolsetSpec> toolsets, std::vector<corvex::StepSpec> steps,
             std::vector<corvex::ReleaseRule> releases, int32_t total = 10000)
        : fab(options(total),
              corvex::FabModel{std::move(toolsets), std::move(releases), {{1, steps}}}, "", "",
              corvex::Messenger()) {
        fab.setDispatchObserver([this](int32_t, int32_t lot) { taken.push_back(lot); });
    }
    Ticks finish(int32_t lot) const { return fab.lot(lot)->finish; }

    corvex::Fab fab;
    std::vector<int32_t> taken;
};

} // namespace corvex_test
