// What the engine tells its front end: status texts, lots-ready texts and the yield message,
// sent to the window handle given at initialisation. Window 0 means nobody listens, and the
// texts are then not even formatted.
#pragma once

#include "kernel/sim_time.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvex {

class Messenger {
public:
    using Clock = std::chrono::steady_clock;
    using ClockReader = Clock::time_point (*)();
    static Clock::time_point steadyNow() { return Clock::now(); }

    // clock: where wall time is read, for tests that must not wait for it.
    explicit Messenger(uint32_t window = 0, ClockReader clock = &steadyNow)
        : window_(window), clock_(clock), last_yield_(clock()) {}

    bool listening() const { return window_ != 0; }
    uint32_t window() const { return window_; }

    // A plain status text. Any '=' becomes ':', since the front end reads a text with '=' as
    // a progress report.
    void status(std::string_view text) const;
    // "Status = %3d%% wip = %d;"
    void progress(int percent, int wip) const;
    // "Lot 17 product 1 ready at 48213 min, cycle time 20114 min", in whole minutes.
    void lotReady(int32_t lot, int32_t product, Ticks finish, Ticks start) const;
    // "End of the simulation time at minute 1440: 17 lots ready, WIP 230"
    void endOfRun(int64_t minute, int64_t lots_ready, int64_t wip) const;
    void yieldNow();
    // Sends the yield message once kYieldEvery has passed since the last one (or since the
    // call began). The margin below 50 ms covers the work done between two looks at the clock
    // and the time a busy machine keeps the engine waiting for a processor.
    void yieldIfDue() {
        if (window_ != 0 && clock_() - last_yield_ >= kYieldEvery)
            yieldNow();
    }
    // A long call begins: its first yield is due kYieldEvery from now.
    void restartYieldClock() { last_yield_ = clock_(); }

    static constexpr auto kYieldEvery = std::chrono::milliseconds(25);

private:
    uint32_t window_ = 0;
    ClockReader clock_;
    Clock::time_point last_yield_;
};

} // namespace corvex
