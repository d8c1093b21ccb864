/*
 * Checks the points behind the WIP plot and the numbers its axes are drawn from. A start sets the
 * total time and puts one white point at it; adds then insert points in time order and return the
 * index where they went, and an axis grows to a round value when a point lies outside it. The
 * white point's index and the warm-up share are read back after adds because both can change with
 * them. A new start begins with fresh points and axes.
 */
#include "PlotWip/wip_points.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <utility>
#include <vector>

namespace {

using Added = std::pair<int32_t, int32_t>; // time, WIP

// A flat copy of a point, so that whole lists can be written as literals and compared at once.
struct Expected {
    int32_t time;
    int32_t wip;
    bool white;
};

std::vector<Expected> contents(const wip::WipPoints& points) {
    std::vector<Expected> result;
    for (const wip::Point& point : points.points())
        result.push_back({point.time, point.wip, point.white});
    return result;
}

// The vector comparison and gtest find this operator and PrintTo through the namespace of
// Expected, so both have to stay beside it.
bool operator==(const Expected& a, const Expected& b) {
    return a.time == b.time && a.wip == b.wip && a.white == b.white;
}

void PrintTo(const Expected& point, std::ostream* out) {
    *out << "(" << point.time << ", " << point.wip << (point.white ? ", white)" : ")");
}

TEST(WipPoints, StartHoldsOnlyTheWhitePointAtTheTotalTime) {
    wip::WipPoints points;
    points.start(60000);
    EXPECT_EQ(contents(points), (std::vector<Expected>{{60000, 0, true}}));
    EXPECT_EQ(points.whiteIndex(), 0u);
    EXPECT_EQ(points.timeMaximum(), 60000);
    EXPECT_EQ(points.wipMaximum(), 1);
}

TEST(WipPoints, PointsStayInTimeOrder) {
    struct Case {
        const char* name;
        std::vector<Added> added;
        // An index is right at the moment of its add and may shift later: in the second case both
        // adds return 0, and the first point ends at 1.
        std::vector<std::size_t> indexes; // returned by each add
        std::vector<Expected> points;
        std::size_t white;
    };
    // Ties go behind: (1000, 9) lands after the white point at 1000 and returns 3. In the last
    // case (200, 4) goes before the white point and moves it from 0 to 1.
    const std::vector<Case> cases{
        {"in time order, before the white point",
         {{50, 10}, {100, 20}},
         {0, 1},
         {{50, 10, false}, {100, 20, false}, {1000, 0, true}},
         2},
        {"an earlier time goes before the points already there",
         {{100, 20}, {50, 10}},
         {0, 0},
         {{50, 10, false}, {100, 20, false}, {1000, 0, true}},
         2},
        {"an equal time goes after the points of that time",
         {{100, 5}, {100, 7}, {1000, 9}},
         {0, 1, 3},
         {{100, 5, false}, {100, 7, false}, {1000, 0, true}, {1000, 9, false}},
         2},
        {"a time past the total goes after the white point",
         {{1500, 3}, {200, 4}},
         {1, 0},
         {{200, 4, false}, {1000, 0, true}, {1500, 3, false}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wip::WipPoints points;
        points.start(1000);
        std::vector<std::size_t> indexes;
        for (const auto& [time, wip] : c.added)
            indexes.push_back(points.add(time, wip));
        EXPECT_EQ(indexes, c.indexes);
        EXPECT_EQ(contents(points), c.points);
        EXPECT_EQ(points.whiteIndex(), c.white);
    }
}

TEST(WipPoints, AxesGrowToKeepEveryPointInView) {
    wip::WipPoints points;
    points.start(60000);
    points.add(50, 1);
    EXPECT_EQ(points.wipMaximum(), 1);
    points.add(100, 180);
    EXPECT_EQ(points.wipMaximum(), 200);
    points.add(150, 120); // a lower WIP keeps the axis
    EXPECT_EQ(points.wipMaximum(), 200);
    EXPECT_EQ(points.timeMaximum(), 60000);
    points.add(60050, 10);
    EXPECT_EQ(points.timeMaximum(), 100000);
}

TEST(WipPoints, ClearRemovesEveryPointAndAStartBeginsAfresh) {
    wip::WipPoints points;
    points.start(1000);
    points.add(500, 300);
    points.clear();
    EXPECT_TRUE(points.points().empty());
    // The index is an optional, empty while there are no points.
    EXPECT_FALSE(points.whiteIndex().has_value());
    points.start(2000);
    EXPECT_EQ(contents(points), (std::vector<Expected>{{2000, 0, true}}));
    EXPECT_EQ(points.wipMaximum(), 1);
    EXPECT_EQ(points.timeMaximum(), 2000);
}

TEST(WipPoints, TotalTimeBelowOneStillGivesATimeAxis) {
    for (const int32_t total : {0, -5}) {
        wip::WipPoints points;
        points.start(total);
        // The axis is held at 1 or more, which keeps a division by it defined; the white point
        // keeps the total as given, even -5.
        EXPECT_EQ(points.timeMaximum(), 1) << total;
        EXPECT_EQ(contents(points), (std::vector<Expected>{{total, 0, true}})) << total;
    }
}

TEST(GrownMaximum, StepsOfOneTwoAndFive) {
    struct Case {
        int64_t maximum, value, grown;
    };
    constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();
    // A value within the maximum leaves it alone, even where it is not round, like 60000 before it
    // grows. Otherwise the result is the smallest 1, 2 or 5 times a power of ten that holds the
    // value: 201 is past 200 and gives 500. The largest int32_t gives 5000000000, which is why the
    // maximum is 64 bits wide.
    const std::array<Case, 11> cases{{{1, 0, 1},
                                      {1, -5, 1},
                                      {1, 1, 1},
                                      {1, 2, 2},
                                      {1, 3, 5},
                                      {1, 6, 10},
                                      {1, 11, 20},
                                      {1, 201, 500},
                                      {1000, 999, 1000},
                                      {60000, 60001, 100000},
                                      {1, kLargest, 5'000'000'000}}};
    for (const auto& c : cases)
        EXPECT_EQ(wip::grownMaximum(c.maximum, c.value), c.grown) << c.maximum << ", " << c.value;
}

// The time axis is labelled in days, in round steps, with at most eight steps over the run.
TEST(LabelStep, RoundStepsOfAtMostEightPerAxis) {
    // The smallest step of 1, 2 or 5 times a power of ten that keeps to the limit is taken: 138.9
    // / 10 would be 13.9 steps, so 20; 10 days in steps of 1 would be 10, so 2.
    const struct {
        double maximum;
        double step;
    } cases[] = {
        {wip::days(200000), 20}, // 138.9 days: 0, 20 ... 120
        {wip::days(1440 * 10), 2},
        {wip::days(1440 * 25), 5},
        {wip::days(1000), 0.1}, // under a day
        {20, 5},                // a WIP axis of 20 lots
        {0, 0.001},             // an empty axis still gets a step
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maximum);
        EXPECT_DOUBLE_EQ(wip::labelStep(c.maximum), c.step);
        // The 1e-9 allows for rounding in the division.
        EXPECT_LE(c.maximum / wip::labelStep(c.maximum), 8.0 + 1e-9);
    }
    EXPECT_DOUBLE_EQ(wip::days(2880), 2.0);
}

// The warm-up covers its share of the time axis, which the axis' growth narrows.
TEST(WipPoints, WarmUpCoversItsShareOfTheTimeAxis) {
    wip::WipPoints points;
    points.start(200000, 20000);
    ASSERT_TRUE(points.warmUpShare());
    EXPECT_DOUBLE_EQ(*points.warmUpShare(), 0.1);
    points.add(400000, 3); // beyond the total time: the axis grows to 500000
    EXPECT_DOUBLE_EQ(*points.warmUpShare(), 0.04);

    // A start resets the axis, grown to 500000 above, without a clear before it.
    points.start(1000, 5000); // longer than the run: the whole axis
    EXPECT_DOUBLE_EQ(*points.warmUpShare(), 1.0);
    points.start(1000, 0);
    EXPECT_FALSE(points.warmUpShare());
    points.start(1000, -5);
    EXPECT_FALSE(points.warmUpShare());
}

} // namespace
