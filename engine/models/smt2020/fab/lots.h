// Lots and their routes: each step as the simulation needs it, and where a lot goes when it
// has finished one (rework, sampled steps skipped, done).
#pragma once

#include "kernel/random.h"
#include "models/smt2020/fab/setups.h"
#include "models/smt2020/files/testbed.h"

#include <cstdint>
#include <vector>

namespace corvex::testbed {

struct StepPlan {
    int32_t group = 0;
    Distribution process; // per piece: one wafer's time
    smt2020::Step::Per per = smt2020::Step::Per::Lot;
    int32_t batch_min = 0, batch_max = 0; // wafers, per batch only
    int32_t setup = kNoSetup;
    bool has_step_setup = false;
    Ticks step_setup = 0;
    Ticks piece_interval = 0, batch_interval = 0; // cascading
    int32_t dedicated_step = -1;
    int32_t rework_step = -1;
    double rework_chance = 0; // 0..1
    uint64_t rework_bit = 0;  // the lot's mark that its rework chance here was drawn
    double sample_chance = 1; // 0..1
    int32_t limit_step = -1;
    Ticks limit = 0;

    bool batching() const { return per == smt2020::Step::Per::Batch; }
};

struct RoutePlan {
    std::vector<StepPlan> steps;
    // Mean process ticks of a 25-wafer lot from each step to the end, sampling weighted: the
    // denominator of the critical ratio.
    std::vector<double> remaining;
};

RoutePlan planRoute(const smt2020::Route& route, SetupTable& setups, bool whole_width);

// Ticks a tool spends on a job of `wafers` at `step` for a drawn process time `drawn`, and
// when a cascading tool may take its next job (equal for other tools).
struct JobTimes {
    Ticks lot = 0;  // process until the job's lots are done, load and unload included
    Ticks tool = 0; // until the tool takes the next job
};
JobTimes jobTimes(const StepPlan& step, Ticks drawn, int32_t wafers, Ticks load, Ticks unload,
                  bool cascading);

enum class LotState : uint8_t { Waiting, Processing, Moving, Done, Scrapped };

struct Lot {
    int32_t part = 0, route = 0, priority = 10, wafers = 0;
    int32_t step = 0;
    int32_t group = -1; // queued or in process there
    LotState state = LotState::Moving;
    Ticks start = 0, due = 0, finish = 0, queued_since = 0;
    int32_t dedicated_step = -1, dedicated_tool = -1; // that step must run on that tool
    int32_t limit_step = -1;                          // a time limit runs until that step
    Ticks limit_deadline = 0;
    RandomStream rng;
    uint64_t rework_drawn = 0; // a step's chance of rework is drawn once per lot
};

// The first step at or after `from` that the lot does, each sampled step drawn; the route's
// length when none is left.
int32_t firstPerformedStep(const RoutePlan& route, int32_t from, RandomStream& rng);

// The step a lot does after finishing its current one: back to the rework step with the step's
// rework chance (drawn once per step and lot), else the next one it does; the route's length: done.
int32_t nextStep(const RoutePlan& route, Lot& lot);

} // namespace corvex::testbed
