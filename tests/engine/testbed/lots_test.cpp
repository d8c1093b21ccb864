// Routes and lots: step plans, process times of a job, sampling and rework.
#include "models/smt2020/fab/lots.h"

#include "small_testbed.h"

#include <gtest/gtest.h>

namespace {

using namespace corvex;
using namespace corvex::testbed;
using Per = smt2020::Step::Per;

TEST(JobTimes, PerLotPieceAndBatchWithLoadingAndCascades) {
    const Ticks m = kTicksPerMinute;
    // The expected times follow from 10 minutes drawn and 3 of loading and unloading. Per piece:
    // 25 x 10 + 3 = 253. Cascading by wafers, the lot takes 10 for its first wafer, 2 for each of
    // the other 24 and 3 for handling, 61 in all, while the tool is taken for 25 x 2 = 50.
    // Cascading by lots, the tool is taken for the interval of 4 while the lot still needs 13.
    const struct {
        const char* name;
        Per per;
        Ticks piece_interval, batch_interval;
        bool cascading;
        Ticks lot, tool;
    } cases[] = {
        // drawn 10 min, 25 wafers, load 1 and unload 2 min
        {"per lot", Per::Lot, 0, 0, false, 13 * m, 13 * m},
        {"per piece", Per::Piece, 0, 0, false, 253 * m, 253 * m},
        {"per batch", Per::Batch, 0, 0, false, 13 * m, 13 * m},
        {"cascading by wafers", Per::Piece, 2 * m, 0, true, (10 + 24 * 2 + 3) * m, 50 * m},
        {"cascading by lots", Per::Lot, 0, 4 * m, true, 13 * m, 4 * m},
        {"cascading tool, plain step", Per::Lot, 0, 0, true, 13 * m, 13 * m},
    };
    for (const auto& c : cases) {
        StepPlan step;
        step.per = c.per;
        step.piece_interval = c.piece_interval;
        step.batch_interval = c.batch_interval;
        const JobTimes t = jobTimes(step, 10 * m, 25, 1 * m, 2 * m, c.cascading);
        EXPECT_EQ(t.lot, c.lot) << c.name;
        EXPECT_EQ(t.tool, c.tool) << c.name;
    }
}

TEST(Routing, PlansStepsAndTheProcessTimeLeft) {
    smt2020::Testbed model = oneGroupTestbed(3);
    model.routes[0].steps[1].step_percent = 50;
    model.routes[0].steps[2].setup = "SU_1";
    SetupTable setups(model);
    const RoutePlan plan = planRoute(model.routes[0], setups, true);
    ASSERT_EQ(plan.steps.size(), 3u);
    // Setup numbers belong to a table, so the plan is compared with the same table it was made
    // with.
    EXPECT_EQ(plan.steps[2].setup, setups.id("SU_1"));
    EXPECT_EQ(plan.steps[0].setup, kNoSetup);
    EXPECT_DOUBLE_EQ(plan.steps[1].sample_chance, 0.5);
    // 10 minutes a lot, the sampled step counted at half.
    EXPECT_DOUBLE_EQ(plan.remaining[0], 25.0 * kTicksPerMinute);
    EXPECT_DOUBLE_EQ(plan.remaining[2], 10.0 * kTicksPerMinute);
    // The list has one entry more than the steps: index 3 is the finished lot, with nothing left.
    EXPECT_DOUBLE_EQ(plan.remaining[3], 0.0);
}

// The plan of the model's first route.
RoutePlan firstRoute(const smt2020::Testbed& model) {
    SetupTable setups(model);
    return planRoute(model.routes[0], setups, true);
}

TEST(Routing, SamplingSkipsStepsAtTheirChance) {
    smt2020::Testbed model = oneGroupTestbed(4);
    model.routes[0].steps[1].step_percent = 0;
    model.routes[0].steps[2].step_percent = 25;
    const RoutePlan plan = firstRoute(model);
    // From step 1, a chance of 0 always passes on, step 2 is taken a quarter of the time, and step
    // 3 always takes what is left. The fixed seed makes the count repeatable.
    RandomStream rng(5);
    int at2 = 0;
    const int lots = 4000;
    for (int i = 0; i < lots; ++i) {
        const int32_t next = firstPerformedStep(plan, 1, rng);
        ASSERT_TRUE(next == 2 || next == 3) << next;
        at2 += next == 2;
    }
    // Over 4000 draws the standard deviation is about 0.007, so 0.03 leaves more than four of
    // them.
    EXPECT_NEAR(at2 / double(lots), 0.25, 0.03);
    // Index 4 equals the number of steps and comes back unchanged.
    EXPECT_EQ(firstPerformedStep(plan, 4, rng), 4) << "past the end: done";
    EXPECT_EQ(firstPerformedStep(plan, 0, rng), 0);
}

TEST(Routing, ReworkGoesBackOnceAndIsDrawnOncePerStep) {
    smt2020::Testbed model = oneGroupTestbed(4);
    model.routes[0].steps[2].rework_step = 1;
    model.routes[0].steps[2].rework_percent = 100;
    const RoutePlan plan = firstRoute(model);
    Lot lot;
    lot.step = 2;
    EXPECT_EQ(nextStep(plan, lot), 1) << "reworked";
    // The lot is put back by hand, but it remembers its draw at step 2: even at 100 percent it now
    // goes on to 3.
    lot.step = 2;
    EXPECT_EQ(nextStep(plan, lot), 3) << "not twice at the same step";
    lot.step = 0;
    EXPECT_EQ(nextStep(plan, lot), 1);
    lot.step = 3;
    EXPECT_EQ(nextStep(plan, lot), 4) << "done";

    // The plan made above keeps its old percentage, so the route is planned again. A new lot is
    // needed too, as the first has already had its draw at this step.
    model.routes[0].steps[2].rework_percent = 0.0001;
    const RoutePlan rare = firstRoute(model);
    Lot other;
    other.rng = RandomStream(1);
    other.step = 2;
    EXPECT_EQ(nextStep(rare, other), 3);
}

} // namespace
