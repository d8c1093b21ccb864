/*
 * Turns the testbed's calendar attachments into plans per tool group, and then each plan into a
 * running clock for one tool. planCalendars() copies a plan into every group its attachment names,
 * in the order of the attachments, and a clock refers back to its plan by that position.
 * startClock() sets either a due time or a wafer count, depending on the kind.
 */
#include "models/smt2020/fab/calendars.h"

#include "models/smt2020/fab/distributions.h"

#include <algorithm>

namespace corvex::testbed {

std::vector<std::vector<CalendarPlan>> planCalendars(const smt2020::Testbed& model,
                                                     bool whole_width) {
    std::vector<std::vector<CalendarPlan>> plans(model.tool_groups.size());
    for (const smt2020::Attachment& a : model.attachments) {
        CalendarPlan p;
        if (a.calendar == smt2020::Attachment::Calendar::Down) {
            const smt2020::DownCalendar& c =
                model.down_calendars.at(static_cast<std::size_t>(a.calendar_index));
            p.kind = CalendarPlan::Kind::Breakdown;
            p.time_to_failure = toDistribution(c.time_to_failure, whole_width);
            p.duration = toDistribution(c.time_to_repair, whole_width);
        } else {
            const smt2020::PmCalendar& c =
                model.pm_calendars.at(static_cast<std::size_t>(a.calendar_index));
            p.kind = c.by_wafers ? CalendarPlan::Kind::MaintenanceByWafers
                                 : CalendarPlan::Kind::MaintenanceByTime;
            p.interval = c.interval;
            p.interval_wafers = c.interval_wafers;
            // An attachment without a first count of its own starts with a full interval.
            p.first_wafers = a.first_wafers > 0 ? a.first_wafers : c.interval_wafers;
            p.duration = toDistribution(c.duration, whole_width);
        }
        p.first = toDistribution(a.first_time, whole_width);
        for (const int32_t g : a.tool_groups)
            plans.at(static_cast<std::size_t>(g)).push_back(p);
    }
    return plans;
}

CalendarClock startClock(const CalendarPlan& plan, int32_t index, int32_t k, int32_t n, Ticks now,
                         RandomStream& rng) {
    CalendarClock clock;
    clock.plan = index;
    const double share = static_cast<double>(k + 1) / static_cast<double>(n > 0 ? n : 1);
    switch (plan.kind) {
    case CalendarPlan::Kind::Breakdown:
        // Drawn per tool, so no need to stagger.
        clock.next_due = now + plan.first.sample(rng);
        break;
    case CalendarPlan::Kind::MaintenanceByTime:
        // With a sample of 1000, the second of four tools (k = 1) has a share of 0.5 and falls due
        // at now + 500.
        clock.next_due =
            now + static_cast<Ticks>(share * static_cast<double>(plan.first.sample(rng)));
        break;
    case CalendarPlan::Kind::MaintenanceByWafers:
        // The cast rounds down, so 3 wafers over 10 tools would give the first tool 0; it gets 1
        // instead. next_due stays kNever.
        clock.wafers_left = std::max<int64_t>(
            1, static_cast<int64_t>(share * static_cast<double>(plan.first_wafers)));
        break;
    }
    return clock;
}

} // namespace corvex::testbed
