// The statistics from a few state changes: used time per toolset and machine in the usage
// windows, and the lot counts.
#include "models/demo/fab/statistics.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace corvex;

// Drives FabStatistics with hand-made events and compares its answers with figures that can be
// checked on paper. The use cases are tables of StateChange entries, which apply() turns into
// calls on toolset 0 before the shares are asked for at a chosen tick. The later tests call the
// object directly for lots, out-of-range queries and the split of downtime. Two windows matter
// throughout: one begins when the warm-up ends, the other when the latest interval starts.
enum class Change { Count, BusyOn, BusyOff, DownOn, DownOff, WarmupEnd, Interval };

struct StateChange {
    Ticks at;
    Change change;
    // The machine for busy and down changes, the new number of machines for Count; WarmupEnd and
    // Interval leave it unused.
    int32_t machine_or_count = 0; // on toolset 0
};

// Shares in percent: since the warm-up, since the interval's start, machines 0 and 1.
struct Uses {
    // Filled by position in the table below, so the order of these members must stay.
    int32_t last, recent, machine0, machine1;
    bool operator==(const Uses&) const = default;
};

struct UseCase {
    const char* what;
    // Goes to the constructor only. The call that ends the warm-up is a separate WarmupEnd entry,
    // which the case asking at that very tick leaves out.
    Ticks warmup_end;
    std::vector<StateChange> changes;
    Ticks now;
    Uses uses;
};

void apply(FabStatistics& stats, const StateChange& c) {
    switch (c.change) {
    case Change::Count:
        stats.machineCountChanged(0, c.machine_or_count, c.at);
        break;
    case Change::BusyOn:
        stats.busyStarted(0, c.machine_or_count, c.at);
        break;
    case Change::BusyOff:
        stats.busyEnded(0, c.machine_or_count, c.at);
        break;
    case Change::DownOn:
        // true marks a breakdown; maintenance passes false, as the last test does.
        stats.downStarted(0, c.machine_or_count, true, c.at);
        break;
    case Change::DownOff:
        stats.downEnded(0, c.machine_or_count, c.at);
        break;
    case Change::WarmupEnd:
        stats.warmupEnded(c.at);
        break;
    case Change::Interval:
        stats.intervalStarted(c.at);
        break;
    }
}

TEST(FabStatistics, UsedTimeCountsProcessingAndDowntimeInEachWindow) {
    using enum Change;
    // Used time is divided by machine time and rounded. In the first case machine 0 is busy for 60
    // ticks and machine 1 down for 60, and 120 of 2 * 90 is 67 %. With the interval at 100, all
    // use is 100 + 80 of 400, or 45 %, but the recent window has 80 of 200, or 40 %. Where a
    // second machine comes at 50, capacity is 50 + 2 * 50 = 150, and 100 of it is 67 %.
    const std::vector<UseCase> cases = {
        {"busy and down both use a machine; open periods count up to now",
         0,
         {{0, Count, 2}, {0, BusyOn, 0}, {30, DownOn, 1}, {60, BusyOff, 0}},
         90,
         {67, 67, 67, 67}},
        {"a breakdown in the middle of processing leaves no gap",
         0,
         {{0, Count, 2},
          {0, BusyOn, 0},
          {50, BusyOff, 0},
          {50, DownOn, 0},
          {80, DownOff, 0},
          {80, BusyOn, 0}},
         100,
         {50, 50, 100, 0}},
        {"the warm-up window starts at its end; nothing is reported before it",
         50,
         {{0, Count, 1}, {0, BusyOn, 0}, {20, BusyOff, 0}, {50, WarmupEnd}, {60, BusyOn, 0}},
         100,
         {80, 60, 60, 0}},
        {"before the end of the warm-up the last use is 0",
         50,
         {{0, Count, 1}, {0, BusyOn, 0}},
         50,
         {0, 100, 100, 0}},
        {"an interval starts the recent window over",
         0,
         {{0, Count, 2}, {0, BusyOn, 0}, {100, Interval}, {100, BusyOff, 0}, {120, BusyOn, 1}},
         200,
         {45, 40, 0, 80}},
        {"a machine added later adds capacity from then on",
         0,
         {{0, Count, 1}, {0, BusyOn, 0}, {50, Count, 2}},
         100,
         {67, 67, 100, 0}},
        {"a removed machine stops adding capacity but its clock still counts",
         0,
         {{0, Count, 2}, {0, BusyOn, 1}, {50, Count, 1}},
         100,
         {67, 67, 0, 100}},
        {"no time passed: no share", 0, {{0, Count, 1}, {0, BusyOn, 0}}, 0, {0, 0, 0, 0}},
    };
    for (const UseCase& c : cases) {
        SCOPED_TRACE(c.what);
        FabStatistics stats(1, c.warmup_end, 1000);
        for (const StateChange& change : c.changes)
            apply(stats, change);
        const Uses got{stats.lastUse(0, c.now), stats.recentUse(0, c.now),
                       stats.recentMachineUse(0, 0, c.now), stats.recentMachineUse(0, 1, c.now)};
        EXPECT_EQ(got, c.uses) << "got " << got.last << " " << got.recent << " " << got.machine0
                               << " " << got.machine1;
    }
}

TEST(FabStatistics, QueriesOutsideTheFabAnswerZero) {
    FabStatistics stats(1, 0, 1000);
    stats.machineCountChanged(0, 1, 0);
    stats.busyStarted(0, 0, 0);
    // Shows that the toolset is in use, so the zeros below come from the index and not from an
    // idle fab.
    ASSERT_EQ(stats.recentUse(0, 10), 100);
    for (int32_t t : {-1, 1})
        EXPECT_EQ(stats.lastUse(t, 10) + stats.recentUse(t, 10) + stats.recentMachineUse(t, 0, 10),
                  0)
            << t;
    // One machine was ever counted, so index 1 is just past the end.
    for (int32_t m : {-1, 1})
        EXPECT_EQ(stats.recentMachineUse(0, m, 10), 0) << m;
}

TEST(FabStatistics, CountsTheWipAndWhatLeavesAfterTheWarmup) {
    FabStatistics stats(1, 100, 1000);
    for (int i = 0; i < 4; ++i)
        stats.lotEntered(25, false, 0);
    stats.lotFinished(0, 25, 40); // before the warm-up ends: finished, not out
    stats.lotScrapped(25, 50);
    stats.warmupEnded(100);
    stats.lotFinished(2, 10, 100); // at the warm-up's very tick: in the window
    // Four entered, two finished and one was scrapped; the warm-up does not reset this count.
    EXPECT_EQ(stats.wip(), 1);
    EXPECT_EQ(stats.outLots(), 1);
    EXPECT_EQ(stats.outWafers(), 10);
    // Lot 0 is listed although it left during the warm-up, so this list is wider than outLots().
    EXPECT_EQ(stats.finishedLots(), (std::vector<int32_t>{0, 2}));
}

TEST(FabStatistics, LotsBroughtInAreWipButNoLotsIn) {
    FabStatistics stats(1, 0, 1000);
    stats.lotEntered(25, true, 0);  // loaded before the run
    stats.lotEntered(25, false, 0); // released
    stats.lotEntered(25, true, 10); // loaded later
    EXPECT_EQ(stats.wip(), 3);
    // Only the released lot counts here, while broughtInAtStart() takes just the one loaded at
    // tick 0.
    EXPECT_EQ(stats.results().window().lots_in, 1);
    EXPECT_EQ(stats.broughtInAtStart(), 1);
}

TEST(FabStatistics, WindowTimesSplitRepairsFromMaintenance) {
    FabStatistics stats(1, 100, 1000);
    stats.machineCountChanged(0, 2, 0);
    stats.busyStarted(0, 0, 50);
    stats.warmupEnded(100);
    stats.busyEnded(0, 0, 150);
    stats.downStarted(0, 0, true, 150);
    stats.downEnded(0, 0, 200);
    // Machine 1 goes back to tick 120 after machine 0 has reached 200; the calls are in time order
    // per machine only.
    stats.downStarted(0, 1, false, 120);
    stats.downEnded(0, 1, 160);
    const results::ToolsetTimes t = stats.windowTimes(0, 300);
    // Busy from 50 to 150, but only the part after the warm-up's end at 100 counts.
    EXPECT_EQ(t.busy, 50);
    EXPECT_EQ(t.down, 50);
    EXPECT_EQ(t.maintenance, 40);
    // Two machines for the 200 ticks from 100 to 300.
    EXPECT_EQ(t.capacity, 400);
    EXPECT_FALSE(t.setup);
    EXPECT_EQ(stats.windowTimes(0, 80).capacity, 0) << "nothing before the warm-up ends";
}

} // namespace
