// Both published data sets for a few simulated days: every lot accounted for, the initial WIP
// in place, and every tool group at work. The long runs are in data_set_long_test.cpp.
#include "published_data.h"
#include "testbed/testbed_fab.h"

#include <gtest/gtest.h>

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

INSTANTIATE_TEST_SUITE_P(Published, DataSet, testing::Values("SMT2020_HVLM", "SMT2020_LVHM"));

} // namespace
