// Percentiles, cycle times, flow factors, throughput and time-average WIP from observed events.
#include "testbed/statistics.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace corvex;
using namespace corvex::testbed;

// A priority between two classes takes the lower one, so 25 counts with 20, and 0 still lands in
// class 0. Class numbers rise with priority here, while slotOf in tool_group_test.cpp runs the
// other way, from 2 for 10 to 0 for 30.
TEST(Statistics, PriorityClassesAreTheQueueSlots) {
    const struct {
        int32_t priority;
        int expected;
    } cases[] = {{10, 0}, {20, 1}, {30, 2}, {0, 0}, {25, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(priorityClass(c.priority), c.expected) << c.priority;
}

TEST(Statistics, NearestRankPercentiles) {
    std::vector<float> values;
    // Filled from 100 down to 1, so the percentiles come out right only if summarize orders the
    // values itself.
    for (int i = 100; i >= 1; --i)
        values.push_back(static_cast<float>(i));
    const Percentiles p = summarize(values);
    EXPECT_EQ(p.count, 100);
    EXPECT_DOUBLE_EQ(p.mean, 50.5);
    EXPECT_DOUBLE_EQ(p.p5, 5);
    // The nearest rank picks a value that occurs: the 50th of 100 is 50, where interpolation would
    // give 50.5.
    EXPECT_DOUBLE_EQ(p.median, 50);
    EXPECT_DOUBLE_EQ(p.p95, 95);
    std::vector<float> one{7};
    EXPECT_DOUBLE_EQ(summarize(one).p5, 7);
    std::vector<float> none;
    EXPECT_EQ(summarize(none).count, 0);
}

TEST(Statistics, CountsOnlyWhatFinishesAfterTheWarmup) {
    const Ticks warmup = minutesToTicks(100);
    // The second list holds the minutes that flow factors divide by: part 0 gives 200 / 50 = 4,
    // part 1 gives (300 - 150) / 200 = 0.75.
    Statistics s({"product_1", "product_2"}, {50.0, 200.0}, warmup);
    s.lotEntered(0);
    s.lotEntered(0);
    // Before the warm-up: not counted.
    s.lotLeft(minutesToTicks(90), 0, 0, 10, 25, 0, minutesToTicks(80), true);
    s.lotEntered(minutesToTicks(150));
    // After: a late regular lot of part 0 and an early hot lot of part 1.
    s.lotLeft(minutesToTicks(200), 0, 0, 10, 25, 0, minutesToTicks(150), true);
    s.lotLeft(minutesToTicks(300), 1, 1, 20, 20, minutesToTicks(150), minutesToTicks(400), true);
    s.advance(minutesToTicks(300));
    EXPECT_EQ(s.enteredLots(), 1);
    EXPECT_EQ(s.finishedLots(), 2);
    EXPECT_EQ(s.finishedWafers(), 45);
    // The lot leaving at 200 missed its due time of 150. The lot leaving at 90 was late too, but
    // it left before the warm-up ended at 100.
    EXPECT_EQ(s.lateLots(), 1);
    EXPECT_DOUBLE_EQ(s.cycleMinutes(0, 0).mean, 200);
    EXPECT_DOUBLE_EQ(s.flowFactor(0, 0).mean, 4);
    EXPECT_DOUBLE_EQ(s.cycleMinutes(1, 1).mean, 150);
    EXPECT_DOUBLE_EQ(s.flowFactor(1, 1).mean, 0.75);
    EXPECT_EQ(s.cycleMinutes(1, 0).count, 0);
    EXPECT_DOUBLE_EQ(s.meanCycleMinutes(), 175);
    // WIP from 100 on: 1 lot to 150, 2 to 200, 1 to 300: (50 + 100 + 100) / 200.
    EXPECT_DOUBLE_EQ(s.averageWip(), 1.25);
}

TEST(Statistics, ScrappedLotsLeaveTheWipButAreNoThroughput) {
    Statistics s({"p"}, {10.0}, 0);
    s.lotEntered(0);
    s.lotLeft(minutesToTicks(10), 0, 0, 10, 25, 0, minutesToTicks(100), false);
    // The average runs to the time given here: one lot for 10 of 20 minutes is 0.5.
    s.advance(minutesToTicks(20));
    EXPECT_EQ(s.finishedLots(), 0);
    EXPECT_DOUBLE_EQ(s.averageWip(), 0.5);
}

TEST(Statistics, TimeLimitViolationsAreCountedAmongChecks) {
    Statistics s({"p"}, {10.0}, 0);
    for (const bool violated : {false, true, true})
        s.timeLimitChecked(violated);
    EXPECT_EQ(s.timeLimitChecks(), 3);
    EXPECT_EQ(s.timeLimitViolations(), 2);
}

} // namespace
