// A tool: idle, working on jobs (a setup, then loading, processing and unloading), down for a
// repair or in maintenance; what it has done in each state; its setup and minimum run; and
// its calendars' clocks.
#pragma once

#include "kernel/random.h"
#include "models/smt2020/fab/calendars.h"
#include "models/smt2020/fab/setups.h"
#include "models/smt2020/fab/testbed_fab.h"

#include <cstdint>
#include <vector>

namespace corvex::testbed {

struct Tool {
    enum class State : uint8_t { Idle, Working, Down, Maintenance };

    int32_t group = 0;
    int32_t index = 0;  // within its group
    bool active = true; // counted in its group; an inactive tool leaves once free
    State state = State::Idle;
    Ticks since = 0;       // the current state's start
    Ticks setup_until = 0; // working: the setup ends, processing starts
    int32_t setup = kNoSetup;
    int32_t min_run_setup = kNoSetup;
    int32_t min_run_left = 0;
    int32_t jobs = 0;         // in progress; a cascading tool overlaps them
    int32_t free_slot = -1;   // its place in the group's list of free tools
    Ticks free_at = kNever;   // a cascading job lets it take the next one then (its ToolFree)
    int32_t free_token = 0;   // of that ToolFree; a breakdown that stretches the job moves it
    bool interrupted = false; // down in the middle of a job, which goes on after the repair
    Ticks setup_left = 0;     // of that job's setup
    Ticks last_setup = 0;     // the length of its latest setup that took time
    Ticks active_since = 0;
    ToolTimes done; // closed states only
    RandomStream rng;
    std::vector<CalendarClock> clocks;
    bool counts_wafers = false; // a clock counts the wafers it processes

    // Enters a state, adding the one it leaves to `done`.
    void enter(State next, Ticks now);
    // `done` with the current state counted up to `now`.
    ToolTimes timesAt(Ticks now) const;
    // The first calendar due and not yet served, -1 when none.
    int32_t pendingClock() const { return pending_clocks_ == 0 ? -1 : firstPending(); }
    // A calendar falls due, or is served.
    void setPending(CalendarClock& clock, bool pending) {
        pending_clocks_ += static_cast<int32_t>(pending) - static_cast<int32_t>(clock.pending);
        clock.pending = pending;
    }

private:
    int32_t firstPending() const;
    int32_t pending_clocks_ = 0; // kept apart, so that a free tool need not read its clocks
};

} // namespace corvex::testbed
