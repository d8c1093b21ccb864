// Small fabs for the engine's tests: one route (process 1) over a few toolsets, release rules
// and lots built in a line each.
#pragma once

#include "corvex5.h"
#include "models/demo/fab.h"
#include "wmsg.h"

#include <algorithm>
#include <chrono>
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

// Wall time as the test tells it, for a messenger made with Messenger(window, &FakeClock::read):
// a slow step costs the test no real time, and no busy machine can upset the figures.
struct FakeClock {
    using Clock = std::chrono::steady_clock;
    static inline Clock::time_point now{};
    static Clock::time_point read() { return now; }
};

// The yield messages sent to its window, stamped with the fake clock.
class YieldWatch {
public:
    YieldWatch() : window_(RegisterWindowProc(&proc, this)) {}
    ~YieldWatch() { UnregisterWindowProc(window_); }
    YieldWatch(const YieldWatch&) = delete;
    YieldWatch& operator=(const YieldWatch&) = delete;

    uint32_t window() const { return window_; }
    std::size_t yields() const { return yields_.size(); }
    // The largest gap between start, the yields and end.
    FakeClock::Clock::duration largestGap(FakeClock::Clock::time_point start,
                                          FakeClock::Clock::time_point end) const {
        FakeClock::Clock::duration largest{};
        for (const auto& y : yields_) {
            largest = std::max(largest, y - start);
            start = y;
        }
        return std::max(largest, end - start);
    }

private:
    static intptr_t proc(void* context, uint32_t msg, uintptr_t, intptr_t) {
        if (msg == CORVEX_MSG_YIELD)
            static_cast<YieldWatch*>(context)->yields_.push_back(FakeClock::now);
        return 0;
    }
    uint32_t window_;
    std::vector<FakeClock::Clock::time_point> yields_;
};

} // namespace corvex_test
