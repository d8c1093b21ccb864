// Both published data sets for a few simulated days: every lot accounted for, the initial WIP
// in place, and every tool group at work. The long runs are in data_set_long_test.cpp.
#include "fab_figures.h"
#include "models/smt2020/fab/testbed_fab.h"
#include "published_data.h"
#include "static_figures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace corvex;
using namespace corvex::testbed;

class DataSet : public testing::TestWithParam<const char*> {};

TEST_P(DataSet, RunsAFewDaysWithoutLosingALot) {
    READ_PUBLISHED_OR_SKIP(model, GetParam());
    TestbedFab fab(*model, {});
    ASSERT_EQ(fab.groupCount(), static_cast<int32_t>(model->tool_groups.size()));
    EXPECT_EQ(fab.groupName(0), model->tool_groups[0].name);
    EXPECT_EQ(fab.wip(), static_cast<int32_t>(model->wip.size()));
    int32_t waiting = 0;
    for (int32_t g = 0; g < fab.groupCount(); ++g)
        waiting += fab.waiting(g);
    EXPECT_EQ(waiting, fab.wip()) << "the initial WIP waits at its steps";

    fab.runUntil(minutesToTicks(5 * 1440));
    EXPECT_EQ(fab.released(), fab.finished() + fab.scrapped() + fab.wip());
    EXPECT_GT(fab.released(), static_cast<int64_t>(model->wip.size()));
    EXPECT_GT(fab.finished(), 0);
    int32_t in_groups = 0, idle_groups = 0;
    for (int32_t g = 0; g < fab.groupCount(); ++g) {
        in_groups += fab.waiting(g);
        const ToolTimes t = fab.groupTimes(g);
        EXPECT_EQ(t.capacity, fab.toolCount(g) * fab.now()) << fab.groupName(g);
        EXPECT_LE(t.busy + t.setup + t.down + t.maintenance, t.capacity) << fab.groupName(g);
        idle_groups += t.busy == 0;
    }
    EXPECT_EQ(idle_groups, 0);
    int32_t states[5] = {};
    for (int32_t n = 1; n <= fab.lotCount(); ++n) {
        const LotInfo lot = fab.lot(n);
        ASSERT_EQ(lot.number, n);
        ++states[static_cast<int>(lot.state)];
        EXPECT_EQ(lot.group >= 0,
                  lot.state == LotInfo::State::Waiting || lot.state == LotInfo::State::Processing)
            << n;
    }
    EXPECT_EQ(states[static_cast<int>(LotInfo::State::Waiting)], in_groups);
    EXPECT_EQ(states[static_cast<int>(LotInfo::State::Done)], fab.finished());
}

// Lots that never wait take the raw process time the model gives: with no breakdowns,
// maintenance or setups (which the raw time leaves out), batches of a single lot, and each lot
// released once the one before is out.
TEST_P(DataSet, ALotAloneTakesItsRawProcessTime) {
    READ_PUBLISHED_OR_SKIP(published, GetParam());
    for (std::size_t part = 0; part < published->parts.size(); ++part) {
        smt2020::Testbed model = *published;
        model.wip.clear();
        model.attachments.clear();
        for (smt2020::Route& route : model.routes)
            for (smt2020::Step& step : route.steps) {
                step.batch_min_wafers = std::min(step.batch_min_wafers, 25);
                step.setup.clear();
            }
        const double raw = smt2020::rawProcessMinutes(model, static_cast<int32_t>(part), 25);
        smt2020::Order order = published->orders[0];
        order.part = static_cast<int32_t>(part);
        order.priority = 10;
        order.wafers = 25;
        order.start = 0;
        order.lots_per_release = 1;
        order.repeats = 30;
        order.interval = static_cast<Ticks>(1.5 * raw * kTicksPerMinute);
        model.orders = {order};
        TestbedFab fab(model, {});
        fab.runUntil(order.interval * (order.repeats + 1));
        ASSERT_EQ(fab.finished(), order.repeats) << model.parts[part].name;
        SCOPED_TRACE(model.parts[part].name);
        // Sampled steps vary a lot's path; rework, which the raw time leaves out, adds little.
        EXPECT_NEAR(meanCycleMinutes(fab) / raw, 1.0, 0.005);
    }
}

INSTANTIATE_TEST_SUITE_P(Published, DataSet, testing::Values("SMT2020_HVLM", "SMT2020_LVHM"));

} // namespace
