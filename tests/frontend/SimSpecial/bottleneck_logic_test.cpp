/*
 * Checks the input side and the small decisions of a bottleneck run without starting one: field
 * texts go in as typed, and either parsed parameters or a message comes out. Two further tables
 * pin down how many steps a run has and which steps release a lot. The tests share only the
 * texts() helper and can run in any order.
 */
#include "bottleneck_logic.h"

#include <gtest/gtest.h>

namespace {

simspec::BottleneckFieldTexts texts(std::string_view interval, std::string_view total,
                                    std::string_view toolset, std::string_view maxControl,
                                    std::string_view process = "512") {
    return {interval, total, toolset, maxControl, {process, "1", "25", "0", "0", "0.0"}};
}

TEST(BottleneckTest, ParametersAreReadBeforeTheRun) {
    // The blank before the 4 is deliberate: leading blanks are accepted, while the trailing blank
    // in "10 " further down is refused.
    const simspec::BottleneckCheck check =
        simspec::bottleneckParameters(texts("50000", "200000", " 4", "10"));
    ASSERT_TRUE(check.parameters) << check.error;
    EXPECT_EQ(check.parameters->interval, 50000);
    EXPECT_EQ(check.parameters->totalTime, 200000);
    EXPECT_EQ(check.parameters->toolset, 4);
    EXPECT_EQ(check.parameters->maxControlCount, 10);
    EXPECT_EQ(check.parameters->lotCommand, "1 512 1 25 1000 0 0 0.0");
}

TEST(BottleneckTest, UnusableFieldsAreRefusedWithAMessage) {
    // The other parts of the command and its separators take 20 characters, so 81 digits give 101,
    // one too many, and 80 digits give exactly 100.
    const std::string longProcess(81, '5');
    struct Case {
        const char* name;
        simspec::BottleneckFieldTexts texts;
        const char* message;
    } cases[] = {
        {"interval", texts("5e4", "200000", "4", "10"), "'5e4' is not a valid integer value"},
        {"total time", texts("50000", "", "4", "10"), "'' is not a valid integer value"},
        {"toolset", texts("50000", "200000", "four", "10"), "'four' is not"},
        {"maximum control count", texts("50000", "200000", "4", "10 "), "'10 ' is not"},
        {"interval 0", texts("0", "200000", "4", "10"), "interval is 0 minutes"},
        {"negative interval", texts("-5", "200000", "4", "10"), "interval is -5 minutes"},
        {"new-lot command over 100 characters", texts("50000", "200000", "4", "10", longProcess),
         "longer than 100 characters (101)"},
    };
    for (const Case& c : cases) {
        const simspec::BottleneckCheck check = simspec::bottleneckParameters(c.texts);
        EXPECT_FALSE(check.parameters) << c.name;
        EXPECT_NE(check.error.find(c.message), std::string::npos) << c.name << ": " << check.error;
    }
    // 100 characters still fit.
    EXPECT_TRUE(
        simspec::bottleneckParameters(texts("50000", "200000", "4", "10", std::string(80, '5')))
            .parameters);
}

// Only completed intervals count: 120000 / 50000 gives 2 and the remaining 20000 is dropped. A
// negative total gives 0, not the -2 that plain division of -100 by 50 would give.
TEST(BottleneckTest, StepsAreWholeIntervalsOfTheTotalTime) {
    struct Case {
        int32_t total, interval, steps;
    } cases[] = {{200000, 50000, 4}, {120000, 50000, 2}, {49999, 50000, 0},
                 {50000, 50000, 1},  {0, 50000, 0},      {-100, 50, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(simspec::bottleneckSteps(c.total, c.interval), c.steps)
            << c.total << " / " << c.interval;
}

// From the maximum upwards only even steps release, so a count of 10 with a maximum of 10 gives
// no, yes, no, yes. A maximum of 0 therefore still lets every second lot in.
TEST(BottleneckTest, AFullBufferHalvesTheReleases) {
    struct Case {
        int32_t count, maxControl;
        std::vector<bool> releases; // steps 1 to 4
    } cases[] = {
        {3, 10, {true, true, true, true}},    // below
        {10, 10, {false, true, false, true}}, // at
        {15, 10, {false, true, false, true}}, // above
        {0, 0, {false, true, false, true}},   // a maximum of 0
    };
    for (const Case& c : cases) {
        std::vector<bool> releases;
        for (int32_t step = 1; step <= 4; ++step)
            releases.push_back(simspec::releasesLot(c.count, c.maxControl, step));
        EXPECT_EQ(releases, c.releases) << c.count << " of " << c.maxControl;
    }
}

} // namespace
