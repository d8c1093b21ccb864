// The time a tool spends in each state, and the calendar it serves next.
#include "models/smt2020/fab/tools.h"

#include <gtest/gtest.h>

namespace {

using namespace corvex;
using namespace corvex::testbed;

TEST(ToolTimes, EachStateCountsUntilNow) {
    Tool tool;
    tool.enter(Tool::State::Working, minutesToTicks(10));
    // The setup is the first part of the working time: of the 30 minutes from 10 to 40, five up to
    // this moment count as setup and 25 as busy.
    tool.setup_until = minutesToTicks(15);
    ToolTimes t = tool.timesAt(minutesToTicks(12));
    EXPECT_EQ(t.setup, minutesToTicks(2)) << "inside the setup";
    EXPECT_EQ(t.busy, 0);
    tool.enter(Tool::State::Down, minutesToTicks(40));
    tool.enter(Tool::State::Maintenance, minutesToTicks(50));
    tool.enter(Tool::State::Idle, minutesToTicks(70));
    // The time before 10 and after 70 is idle. It appears in no state's figure but is part of the
    // capacity of 100.
    t = tool.timesAt(minutesToTicks(100));
    EXPECT_EQ(t.setup, minutesToTicks(5));
    EXPECT_EQ(t.busy, minutesToTicks(25));
    EXPECT_EQ(t.down, minutesToTicks(10));
    EXPECT_EQ(t.maintenance, minutesToTicks(20));
    EXPECT_EQ(t.capacity, minutesToTicks(100));
    tool.clocks.resize(3);
    EXPECT_EQ(tool.pendingClock(), -1);
    // Clock 2 is set before clock 1, yet 1 is served first: the order of setting does not decide.
    // Setting 1 again changes nothing, so a single clearing removes it and 2 comes next.
    tool.setPending(tool.clocks[2], true);
    tool.setPending(tool.clocks[1], true);
    tool.setPending(tool.clocks[1], true);
    EXPECT_EQ(tool.pendingClock(), 1);
    tool.setPending(tool.clocks[1], false);
    EXPECT_EQ(tool.pendingClock(), 2) << "set twice, served once";
    tool.setPending(tool.clocks[2], false);
    EXPECT_EQ(tool.pendingClock(), -1);
}

} // namespace
