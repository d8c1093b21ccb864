/*
 * Copies the model's orders into release plans, names their lots and finds an allowance for lots
 * entered by hand.
 */
#include "models/smt2020/fab/releases.h"

namespace corvex::testbed {

std::string ReleasePlan::lotName(int32_t i) const {
    std::string name = lot_name;
    name += '_';
    // Numbers run on across releases: with 3 lots per release, the second lot (i = 1) of the third
    // release (done = 2) gets 2 * 3 + 1 + 1 = 8.
    name += std::to_string(done * lots_per_release + i + 1);
    return name;
}

std::vector<ReleasePlan> planReleases(const smt2020::Testbed& model) {
    std::vector<ReleasePlan> plans;
    for (const smt2020::Order& o : model.orders) {
        ReleasePlan p;
        p.lot_name = o.lot_name;
        p.part = o.part;
        p.priority = o.priority;
        p.wafers = o.wafers;
        p.lots_per_release = o.lots_per_release;
        p.first = o.start;
        p.interval = o.interval;
        p.allowance = o.due - o.start;
        p.repeats = o.repeats;
        plans.push_back(p);
    }
    return plans;
}

Ticks allowanceFor(const std::vector<ReleasePlan>& plans, int32_t part, int32_t priority,
                   double raw_minutes) {
    const ReleasePlan* any = nullptr;
    for (const ReleasePlan& p : plans) {
        if (p.part != part)
            continue;
        if (p.priority == priority)
            return p.allowance;
        // Only a fallback: the search goes on, since a later order may match the priority.
        if (!any)
            any = &p;
    }
    return any ? any->allowance : static_cast<Ticks>(3 * raw_minutes * kTicksPerMinute);
}

} // namespace corvex::testbed
