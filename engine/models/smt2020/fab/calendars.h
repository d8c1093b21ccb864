// Breakdowns and preventive maintenance per tool, from the calendars attached to its group or
// area. A breakdown's time to failure counts from the end of the last repair; maintenance by
// time falls due every interval after its first occurrence, maintenance by wafers after every
// interval of wafers processed. The first occurrences are staggered over a group's tools: the
// k-th of n tools (k from 1) first falls due at k/n of the attached first occurrence.
#pragma once

#include "kernel/random.h"
#include "models/smt2020/files/testbed.h"

#include <cstdint>
#include <vector>

namespace corvex::testbed {

struct CalendarPlan {
    enum class Kind : uint8_t { Breakdown, MaintenanceByTime, MaintenanceByWafers };
    Kind kind = Kind::Breakdown;
    Distribution time_to_failure; // breakdowns
    Distribution first;           // first occurrence by time
    Ticks interval = 0;           // by time
    int64_t interval_wafers = 0;  // by wafers
    int64_t first_wafers = 0;
    Distribution duration; // repair or maintenance

    bool maintenance() const { return kind != Kind::Breakdown; }
};

// Per tool group, the calendars that apply to each of its tools.
std::vector<std::vector<CalendarPlan>> planCalendars(const smt2020::Testbed& model,
                                                     bool whole_width);

// One calendar's state on one tool.
struct CalendarClock {
    int32_t plan = 0;        // index in the group's plans
    Ticks next_due = kNever; // by time: the next occurrence
    int64_t wafers_left = 0; // by wafers
    bool pending = false;    // due while the tool was busy or down
};

// The clock of `plan` on the k-th (from 0) of n tools, started at `now`.
CalendarClock startClock(const CalendarPlan& plan, int32_t index, int32_t k, int32_t n, Ticks now,
                         RandomStream& rng);

} // namespace corvex::testbed
