// Small hand-made testbeds for the simulation's tests: a few tool groups, one route, constant
// times so that every figure can be worked out by hand. Tests change single fields.
#pragma once

#include "models/smt2020/files/testbed.h"

#include <string>
#include <vector>

namespace corvex::testbed {

inline smt2020::TimeSpec constantMinutes(double minutes) {
    smt2020::TimeSpec t;
    t.mean = static_cast<Ticks>(minutes * kTicksPerMinute);
    return t;
}

inline smt2020::ToolGroup toolGroup(std::string name, int32_t tools, std::string area = "Etch") {
    smt2020::ToolGroup g;
    g.name = std::move(name);
    g.area = std::move(area);
    g.location = "Fab";
    g.tools = tools;
    g.ranking = {smt2020::ToolGroup::Rank::HotLots, smt2020::ToolGroup::Rank::Fifo};
    return g;
}

inline smt2020::Step step(int32_t group, double minutes,
                          smt2020::Step::Per per = smt2020::Step::Per::Lot) {
    smt2020::Step s;
    s.name = "step";
    s.tool_group = group;
    s.process = constantMinutes(minutes);
    s.per = per;
    return s;
}

// One tool group "Etch" of one tool, one route of `steps` steps of 10 minutes per lot there,
// one part, and no orders: tests add what they need.
inline smt2020::Testbed oneGroupTestbed(int32_t steps = 1, int32_t tools = 1) {
    smt2020::Testbed t;
    t.name = "small";
    t.tool_groups.push_back(toolGroup("Etch", tools));
    smt2020::Route route;
    route.name = "r_1";
    for (int32_t i = 0; i < steps; ++i)
        route.steps.push_back(step(0, 10));
    t.routes.push_back(route);
    smt2020::Part part;
    part.name = "part_1";
    part.product = "product_1";
    t.parts.push_back(part);
    return t;
}

// `count` releases of one lot of `wafers` every `interval_minutes` from time 0.
inline smt2020::Order order(int32_t count, double interval_minutes, int32_t priority = 10,
                            int32_t wafers = 25) {
    smt2020::Order o;
    o.lot_name = priority == 10 ? "Lot" : "HotLot";
    o.priority = priority;
    o.wafers = wafers;
    o.interval = static_cast<Ticks>(interval_minutes * kTicksPerMinute);
    o.repeats = count;
    o.lots_per_release = 1;
    o.due = minutesToTicks(1000);
    return o;
}

// Calendar `index` of its kind on `groups`, first by time or, when `first_wafers` is set, by
// wafers.
inline smt2020::Attachment attachment(smt2020::Attachment::Calendar kind, int32_t index,
                                      std::vector<int32_t> groups, smt2020::TimeSpec first,
                                      int64_t first_wafers = 0) {
    smt2020::Attachment a;
    a.calendar = kind;
    a.calendar_index = index;
    a.tool_groups = std::move(groups);
    a.first_time = first;
    a.first_wafers = first_wafers;
    return a;
}

} // namespace corvex::testbed
