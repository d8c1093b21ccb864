/*
 * Turns a route into step plans with the mean work left from each step, works out how long a job
 * holds its lots and its tool, and draws which step a lot does next. The engine plans each route
 * once; nextStep and firstPerformedStep then read that plan and draw from the lot's own stream.
 */
#include "models/smt2020/fab/lots.h"

#include "models/smt2020/fab/distributions.h"
#include "models/smt2020/files/static_figures.h"

namespace corvex::testbed {

RoutePlan planRoute(const smt2020::Route& route, SetupTable& setups, bool whole_width) {
    RoutePlan plan;
    int rework_steps = 0;
    for (const smt2020::Step& s : route.steps) {
        StepPlan p;
        p.group = s.tool_group;
        p.process = toDistribution(s.process, whole_width);
        p.per = s.per;
        p.batch_min = s.batch_min_wafers;
        p.batch_max = s.batch_max_wafers;
        p.setup = setups.id(s.setup);
        p.has_step_setup = s.has_setup_time;
        p.step_setup = s.setup_time;
        p.piece_interval = s.piece_interval;
        p.batch_interval = s.batch_interval;
        p.dedicated_step = s.dedicated_step;
        p.rework_step = s.rework_step;
        p.rework_chance = s.rework_percent / 100.0;
        // Bits go only to steps that can send a lot back, in route order: 1, 2, 4 and so on. A bit
        // of 0 makes nextStep skip the draw.
        if (p.rework_step >= 0 && p.rework_chance > 0)
            p.rework_bit = uint64_t{1} << (rework_steps++ % 64); // routes have a handful
        p.sample_chance = s.step_percent / 100.0;
        p.limit_step = s.time_limit_step;
        p.limit = s.time_limit;
        plan.steps.push_back(p);
    }
    // The extra last entry of 0 starts the backward sum. Means of 10 and 20 minutes, the second
    // step sampled at 50 %, give 20, 10 and 0 minutes, held in ticks.
    plan.remaining.assign(route.steps.size() + 1, 0.0);
    for (std::size_t i = route.steps.size(); i-- > 0;)
        plan.remaining[i] = plan.remaining[i + 1] +
                            route.steps[i].step_percent / 100.0 *
                                smt2020::meanProcessMinutes(route.steps[i], 25) * kTicksPerMinute;
    return plan;
}

JobTimes jobTimes(const StepPlan& step, Ticks drawn, int32_t wafers, Ticks load, Ticks unload,
                  bool cascading) {
    JobTimes t;
    Ticks process = drawn;
    // For 25 wafers, 60 ticks drawn and an interval of 10, this gives 60 + 24 * 10 = 300; without
    // an interval 1500.
    if (step.per == smt2020::Step::Per::Piece)
        process =
            step.piece_interval > 0 ? drawn + (wafers - 1) * step.piece_interval : drawn * wafers;
    t.lot = process + load + unload;
    if (!cascading) {
        t.tool = t.lot;
    } else if (step.piece_interval > 0) {
        t.tool = wafers * step.piece_interval; // the last wafer has entered
    } else if (step.batch_interval > 0) {
        t.tool = step.batch_interval;
    } else {
        t.tool = t.lot;
    }
    return t;
}

int32_t firstPerformedStep(const RoutePlan& route, int32_t from, RandomStream& rng) {
    const auto n = static_cast<int32_t>(route.steps.size());
    for (int32_t s = from; s < n; ++s) {
        const double chance = route.steps[static_cast<std::size_t>(s)].sample_chance;
        if (chance >= 1 || rng.uniform() < chance)
            return s;
    }
    return n;
}

int32_t nextStep(const RoutePlan& route, Lot& lot) {
    const StepPlan& done = route.steps[static_cast<std::size_t>(lot.step)];
    if (done.rework_bit != 0 && (lot.rework_drawn & done.rework_bit) == 0) {
        // Marked before the draw, whatever it gives, so a lot that comes through this step again
        // goes on without another draw.
        lot.rework_drawn |= done.rework_bit;
        if (lot.rng.uniform() < done.rework_chance)
            return firstPerformedStep(route, done.rework_step, lot.rng);
    }
    return firstPerformedStep(route, lot.step + 1, lot.rng);
}

} // namespace corvex::testbed
