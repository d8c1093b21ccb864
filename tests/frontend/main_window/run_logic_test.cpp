/*
 * Checks the calculations and text parsing behind a run using plain values, without a window or an
 * engine. The cases cover splitting an interval into steps, reading the status text, gathering WIP
 * figures and limiting the toolset count. The warm-up share is a percentage of the kind that the
 * WIP statistics take as their threshold, and only reports above it count. Out-of-range input is
 * expected to give a defined result, such as a clamped number or an error text.
 */
#include "run_logic.h"

#include <gtest/gtest.h>

namespace {

// In each row, steps * length + remainder gives back the interval: 12345 = 246 * 50 + 45. The rows
// sit on both sides of the changes at 10, 1000 and 100000; above the last, and for zero or less,
// the step count is fixed at 1000 and the length is derived, rounding toward zero.
TEST(SplitInterval, FollowsTheStepTable) {
    struct Case {
        int32_t interval;
        run::StepPlan plan;
    };
    const Case cases[] = {
        {50000, {1000, 50, 0}},   {12345, {246, 50, 45}},
        {5, {1, 5, 0}},           {1, {1, 1, 0}},
        {9, {1, 9, 0}},           {10, {1, 10, 0}},
        {999, {99, 10, 9}},       {1000, {20, 50, 0}},
        {100000, {2000, 50, 0}},  {150000, {1000, 150, 0}},
        {100001, {1000, 100, 1}}, {0, {1000, 0, 0}},
        {-5000, {1000, -5, 0}},   {-1234, {1000, -1, -234}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        const run::StepPlan plan = run::splitInterval(c.interval);
        EXPECT_EQ(plan.steps, c.plan.steps);
        EXPECT_EQ(plan.length, c.plan.length);
        EXPECT_EQ(plan.remainder, c.plan.remainder);
    }
}

TEST(StatisticsThreshold, IsTheWarmUpShareInPercent) {
    EXPECT_EQ(run::statisticsThreshold(20000, 200000), 10);
    EXPECT_EQ(run::statisticsThreshold(0, 200000), 0);
    EXPECT_EQ(run::statisticsThreshold(19999, 200000), 9); // truncated
    // -t 0 must not divide by zero: nothing is collected.
    EXPECT_EQ(run::statisticsThreshold(20000, 0), 100);
    // 2000000000 * 100 / 1 does not fit in int32_t, so the result stops at the largest value.
    EXPECT_EQ(run::statisticsThreshold(2000000000, 1), 2147483647);
}

TEST(StatusText, ProgressReport) {
    const run::StatusText s = run::parseStatusText("Status = 45% wip = 1234;");
    EXPECT_TRUE(s.progress);
    EXPECT_EQ(s.percentField, "45% ");
    EXPECT_EQ(s.percent, 45);
    // The text keeps its leading blank; only the number conversion ignores it.
    EXPECT_EQ(s.wipText, " 1234");
    EXPECT_EQ(s.wip, 1234);
    EXPECT_TRUE(s.error.empty());
}

TEST(StatusText, Cases) {
    struct Case {
        const char* text;
        const char* field;
        // Empty when the conversion failed. A failed percentage also leaves wip empty, even where
        // the text holds a valid one, as in "5% w".
        std::optional<int32_t> percent;
        std::optional<int32_t> wip;
        const char* error;
    };
    const Case cases[] = {
        {"Status = 100% wip = 7;", "100%", 100, 7, ""},
        {"Status = 5%   wip =3 ;", "5%  ", 5, 3, ""},
        // A one-digit percentage without enough blanks runs into the next word.
        {"Status = 5% wip = 3;", "5% w", std::nullopt, std::nullopt,
         "'5 w' is not a valid integer value"},
        {"Status = 45% WIP = 3;", "45% ", 45, std::nullopt, "'' is not a valid integer value"},
        {"Status = 45% wip = 3", "45% ", 45, std::nullopt, "'' is not a valid integer value"},
        {"Status = 45% wip = x;", "45% ", 45, std::nullopt, "'x' is not a valid integer value"},
        {"a=", "", std::nullopt, std::nullopt, "'' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const run::StatusText s = run::parseStatusText(c.text);
        EXPECT_TRUE(s.progress);
        EXPECT_EQ(s.percentField, c.field);
        EXPECT_EQ(s.percent, c.percent);
        EXPECT_EQ(s.wip, c.wip);
        EXPECT_EQ(s.error, c.error);
    }
}

// Without an equals sign the text is no progress report, whereas "a=" above counts as one.
TEST(StatusText, PlainTextIsNoProgressReport) {
    const run::StatusText s = run::parseStatusText("Reading run sheets");
    EXPECT_FALSE(s.progress);
    EXPECT_TRUE(s.error.empty());
}

TEST(WipStatistics, WorkedExample) {
    run::WipStatistics stats;
    stats.restart(10);
    stats.report(10, 999); // at the threshold: nothing
    EXPECT_EQ(stats.sum(), 0);

    stats.report(11, 100);
    EXPECT_EQ(stats.sum(), 100);
    EXPECT_DOUBLE_EQ(stats.mean(), 100);
    EXPECT_DOUBLE_EQ(stats.squaredDeviationSum(), 0);
    EXPECT_DOUBLE_EQ(stats.spread(), 0);

    stats.report(12, 110);
    EXPECT_EQ(stats.sum(), 210);
    EXPECT_DOUBLE_EQ(stats.mean(), 105);
    // Each report adds its squared distance from the mean that already includes it: (110 - 105)² =
    // 25, then (120 - 110)² = 100 more. The spread matches that sum divided by n * (n - 1): 25 /
    // 2, then 125 / 6.
    EXPECT_DOUBLE_EQ(stats.squaredDeviationSum(), 25);
    EXPECT_DOUBLE_EQ(stats.spread(), 12.5);

    stats.report(13, 120);
    EXPECT_EQ(stats.sum(), 330);
    EXPECT_DOUBLE_EQ(stats.mean(), 110);
    EXPECT_DOUBLE_EQ(stats.squaredDeviationSum(), 125);
    EXPECT_NEAR(stats.spread(), 20.8333, 1e-4);

    // A new run clears all but the spread.
    stats.restart(50);
    EXPECT_EQ(stats.sum(), 0);
    EXPECT_DOUBLE_EQ(stats.mean(), 0);
    EXPECT_DOUBLE_EQ(stats.squaredDeviationSum(), 0);
    EXPECT_NEAR(stats.spread(), 20.8333, 1e-4);
}

TEST(WipStatistics, NothingBeforeTheFirstInitialize) {
    run::WipStatistics stats;
    stats.report(100, 5);
    EXPECT_EQ(stats.sum(), 0);
}

TEST(WipStatistics, SumSaturatesInsteadOfOverflowing) {
    run::WipStatistics stats;
    stats.restart(0);
    // Two of these add up to 4294966000, past the int32_t maximum.
    stats.report(1, 2147483000);
    stats.report(2, 2147483000);
    EXPECT_EQ(stats.sum(), 2147483647);
}

// The count is held between 0 and 256.
TEST(Limits, Toolsets) {
    EXPECT_EQ(run::monitoredToolsets(16), 16);
    EXPECT_EQ(run::monitoredToolsets(256), 256);
    EXPECT_EQ(run::monitoredToolsets(300), 256);
    EXPECT_EQ(run::monitoredToolsets(-3), 0);
}

} // namespace
