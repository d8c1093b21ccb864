// Setup states, change times from the matrix or the step, and minimum runs.
#include "models/smt2020/fab/setups.h"

#include "small_testbed.h"

#include <gtest/gtest.h>

namespace {

using namespace corvex;
using namespace corvex::testbed;

TEST(SetupTable, ChangeTimes) {
    smt2020::Testbed model = oneGroupTestbed();
    model.setup_changes = {{"A", "B", minutesToTicks(7)},
                           {"", "B", minutesToTicks(20)},
                           {"", "C", minutesToTicks(30)}};
    SetupTable setups(model);
    const int32_t a = setups.id("A"), b = setups.id("B"), c = setups.id("C"), d = setups.id("D");
    EXPECT_EQ(setups.id(""), kNoSetup);
    EXPECT_EQ(setups.id("B"), b) << "one number per name";
    EXPECT_EQ(setups.name(d), "D");
    const struct {
        int32_t from, to;
        bool has_step_time;
        int64_t minutes;
    } cases[] = {
        {a, kNoSetup, false, 0},  // the step needs none
        {b, b, true, 0},          // already in it
        {a, b, false, 7},         // the matrix
        {c, b, false, 20},        // from any other state
        {kNoSetup, b, false, 20}, // a tool never set up
        {a, b, true, 3},          // the step's own time wins
        {a, d, false, 0},         // nothing given
        {b, c, false, 30},
    };
    for (const auto& x : cases)
        EXPECT_EQ(setups.changeTime(x.from, x.to, x.has_step_time, minutesToTicks(3)),
                  minutesToTicks(x.minutes))
            << x.from << " to " << x.to;
}

TEST(SetupTable, MinimumRunsPerSetupGroup) {
    smt2020::Testbed model = oneGroupTestbed();
    smt2020::SetupGroup group;
    group.name = "Gas";
    group.minimum_runs = {{"SU_1", 7}, {"SU_2", 3}};
    model.setup_groups.push_back(group);
    SetupTable setups(model);
    EXPECT_EQ(setups.minimumRun(0, setups.id("SU_1")), 7);
    EXPECT_EQ(setups.minimumRun(0, setups.id("SU_2")), 3);
    EXPECT_EQ(setups.minimumRun(0, setups.id("SU_3")), 0);
    EXPECT_EQ(setups.minimumRun(-1, setups.id("SU_1")), 0);
    EXPECT_EQ(setups.minimumRun(0, kNoSetup), 0);
}

} // namespace
