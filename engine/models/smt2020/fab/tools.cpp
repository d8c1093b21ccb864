/*
 * Splits a tool's elapsed time by state: closed states add up in its totals, and a reading adds
 * the open one to a copy, so it changes nothing.
 */
#include "models/smt2020/fab/tools.h"

#include <algorithm>

namespace corvex::testbed {

namespace {

void addState(ToolTimes& t, Tool::State state, Ticks since, Ticks setup_until, Ticks now) {
    switch (state) {
    case Tool::State::Idle:
        break;
    case Tool::State::Working:
        // With since 100 and setup_until 130, now 120 gives setup 20 and busy 0; now 150 gives
        // setup 30 and busy 20.
        t.setup += std::min(now, setup_until) - since;
        t.busy += std::max<Ticks>(0, now - setup_until);
        break;
    case Tool::State::Down:
        t.down += now - since;
        break;
    case Tool::State::Maintenance:
        t.maintenance += now - since;
        break;
    }
}

} // namespace

void Tool::enter(State next, Ticks now) {
    addState(done, state, since, setup_until, now);
    state = next;
    since = now;
    // Without a later setup_until, working time counts wholly as busy.
    setup_until = now;
}

ToolTimes Tool::timesAt(Ticks now) const {
    ToolTimes t = done;
    addState(t, state, since, setup_until, now);
    if (active)
        t.capacity += now - active_since;
    return t;
}

int32_t Tool::firstPending() const {
    for (std::size_t i = 0; i < clocks.size(); ++i)
        if (clocks[i].pending)
            return static_cast<int32_t>(i);
    return -1;
}

} // namespace corvex::testbed
