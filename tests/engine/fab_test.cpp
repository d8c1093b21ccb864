// Behaviour of the fab model, driven directly: exact times on small fabs, the operator's
// changes between intervals, stop points, and the demo fab's long-run balance.
#include "fab_files.h"
#include "models/demo/fab.h"
#include "small_fab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace corvex;
using namespace corvex_test;

TEST(FabModel, SingleMachineGivesExactCompletionTimesAndUtilisation) {
    // 10 minutes per lot + 1 per wafer, 10 wafers: 20 minutes per lot, started every 5.
    SmallFab s({toolset(1)}, {step(0, 10, 1)}, {rule(0, 5, 3, 10)}, 100);
    EXPECT_EQ(s.fab.simulate(100), 100);
    ASSERT_EQ(s.fab.outputCount(), 3);
    EXPECT_EQ(s.finish(1), 20 * kMinute);
    EXPECT_EQ(s.finish(2), 40 * kMinute);
    EXPECT_EQ(s.finish(3), 60 * kMinute);
    EXPECT_EQ(s.finish(3) - s.fab.lot(3)->start, 50 * kMinute);
    EXPECT_EQ(s.fab.lastUse(0), 60);
    EXPECT_EQ(s.fab.recentUse(0), 60);
    EXPECT_EQ(s.fab.recentMachineUse(0, 0), 60);
    EXPECT_EQ(s.fab.outWafers(), 30);
    EXPECT_EQ(s.fab.simulate(100), 0); // the run is over
}

TEST(FabModel, RecentUsageCoversTheLastCallOnly) {
    SmallFab s({toolset(1)}, {step(0, 20)}, {rule(0, 10, 1)}, 1000);
    s.fab.simulate(100); // busy 0..20
    EXPECT_EQ(s.fab.recentUse(0), 20);
    EXPECT_EQ(s.fab.recentMachineUse(0, 0), 20);
    // A machine added after the call changes neither the window nor the machine's share.
    ASSERT_EQ(s.fab.setMachineCount(0, 2), 0);
    EXPECT_EQ(s.fab.recentMachineUse(0, 0), 20);
    s.fab.simulate(100); // idle
    EXPECT_EQ(s.fab.recentUse(0), 0);
    EXPECT_EQ(s.fab.recentMachineUse(0, 0), 0);
    EXPECT_EQ(s.fab.lastUse(0), 7); // 20 of 100 + 200 machine minutes
}

TEST(FabModel, WarmUpExcludesEarlyOutputAndUsage) {
    Options o = options(100);
    o.warmup_minutes = 30;
    Fab fab(o, FabModel{{toolset(1)}, {rule(0, 5, 3, 10)}, {{1, {step(0, 10, 1)}}}}, "", "",
            Messenger());
    fab.simulate(100);
    EXPECT_EQ(fab.outLots(), 2); // the lot finished at 20 is before the warm-up's end
    EXPECT_EQ(fab.outWafers(), 20);
    EXPECT_EQ(fab.lastUse(0), 43); // busy 30..60 of 30..100
}

TEST(FabModel, MaintenanceStopsTheMachineAfterItsLotForTheGivenTime) {
    SmallFab s({toolset(1)}, {step(0, 20)}, {rule(0, 10, 2)}, 1000);
    s.fab.simulate(5);
    s.fab.setMaintenance(0, 0, 100);
    s.fab.simulate(995);
    EXPECT_EQ(s.finish(1), 20 * kMinute);  // the running lot ends first
    EXPECT_EQ(s.finish(2), 140 * kMinute); // down 20..120, then 20 minutes

    SmallFab idle({toolset(1)}, {step(0, 20)}, {}, 1000);
    idle.fab.setMaintenance(0, 0, 50); // idle: down at once
    idle.fab.enterLot(newLot());
    idle.fab.simulate(1000);
    EXPECT_EQ(idle.finish(1), 70 * kMinute);

    // Calendar entries: down at 50 for 100 minutes and at 400 for 30; lots at 60 and 400.
    SmallFab planned({toolset(1)}, {step(0, 20)}, {rule(60, 340, 2)}, 1000);
    planned.fab.planMaintenance(0, 0, 50 * kMinute, 100);
    planned.fab.planMaintenance(0, 0, 400 * kMinute, 30);
    planned.fab.simulate(1000);
    EXPECT_EQ(planned.finish(1), 170 * kMinute);
    EXPECT_EQ(planned.finish(2), 450 * kMinute); // planned first, so it goes down first
}

TEST(FabModel, WipLimitHoldsStartsBackUntilTheWipDrops) {
    SmallFab s({toolset(1)}, {step(0, 100)}, {rule(0, 10, 10)}, 2000);
    s.fab.changeWipLimit(2);
    for (int minute = 0; minute < 2000; ++minute) {
        s.fab.simulate(1);
        ASSERT_LE(s.fab.wip(), 2) << "minute " << minute;
    }
    EXPECT_EQ(s.fab.lot(2)->start, 10 * kMinute);
    EXPECT_EQ(s.fab.lot(3)->start, 100 * kMinute); // when lot 1 left
    EXPECT_EQ(s.fab.lot(4)->start, 200 * kMinute);
    EXPECT_EQ(s.fab.lotCount(), 10);

    s.fab.changeWipLimit(INT32_MAX);
    EXPECT_EQ(s.fab.wip(), 0);
}

TEST(FabModel, HeldStartsEnterInTheOrderTheirRulesReleasedThem) {
    // Rules of products 1, 2, 3 every 2, 3 and 2 minutes from 0, 0 and 1, all held until 12.
    // Starts due at the same minute go in the order they were scheduled: at 6 the start of
    // product 2, scheduled at 3, before that of product 1, scheduled at 4.
    std::vector<ReleaseRule> rules{rule(0, 2, 0), rule(0, 3, 0), rule(1, 2, 0)};
    for (int32_t r = 0; r < 3; ++r)
        rules[static_cast<std::size_t>(r)].product = r + 1;
    SmallFab s({toolset(1)}, {step(0, 1000)}, rules, 100);
    s.fab.changeWipLimit(0);
    s.fab.simulate(12);
    EXPECT_EQ(s.fab.lotCount(), 0);
    s.fab.changeWipLimit(INT32_MAX);
    std::vector<int32_t> products;
    for (int32_t n = 1; n <= s.fab.lotCount(); ++n) {
        products.push_back(s.fab.lot(n)->product);
        EXPECT_EQ(s.fab.lot(n)->start, 12 * kMinute);
    }
    EXPECT_EQ(products,
              (std::vector<int32_t>{1, 2, 3, 1, 2, 3, 1, 3, 2, 1, 3, 1, 2, 3, 1, 3, 2, 1}));

    // Released one at a time as the WIP drops, in the same order.
    s.fab.changeWipLimit(0);
    s.fab.simulate(20); // held: 1 3 1 2 3 1 3 1 2 ...
    s.fab.changeWipLimit(s.fab.wip() + 2);
    EXPECT_EQ(s.fab.lot(19)->product, 3); // minute 13
    EXPECT_EQ(s.fab.lot(20)->product, 1); // minute 14
    EXPECT_EQ(s.fab.lotCount(), 20);
}

TEST(FabModel, StoreRetrieveAndPriorityMoveLotsBetweenQueues) {
    SmallFab s({toolset(1)}, {step(0, 100)}, {}, 1000);
    for (int i = 0; i < 5; ++i)
        s.fab.enterLot(newLot());
    // Lot 1 is on the machine; 2, 3, 4, 5 wait.
    s.fab.storeLot(2);
    EXPECT_EQ(s.fab.findLot(2), kFindStored);
    EXPECT_EQ(s.fab.bufferSize(0), 3);
    EXPECT_EQ(s.fab.wip(), 5);
    s.fab.storeLot(1); // in process: refused
    EXPECT_EQ(s.fab.findLot(1), 0);

    s.fab.changePriority(5, 3);  // hot: to the front slot
    s.fab.changePriority(3, -1); // low: behind everything
    s.fab.retrieveLot(2);        // back at the end of its slot
    EXPECT_EQ(s.fab.bufferSize(0), 4);
    s.fab.simulate(1000);
    EXPECT_EQ(s.taken, (std::vector<int32_t>{1, 5, 4, 2, 3}));
    EXPECT_EQ(s.fab.findLot(3), kFindReady);
    EXPECT_EQ(s.fab.findLot(99), kFindUnknown);
}

TEST(FabModel, StopPointsReturnAtTheirMoment) {
    // Two toolsets of one machine; steps t0, t1, t0 of 10 minutes; lots every 5 minutes.
    struct Case {
        int32_t mode, a, b;
        int32_t returns_at;
    };
    for (const Case& c : {Case{1, 2, 1, 20}, Case{1, 3, 1, 30}, Case{2, 1, 2, 20},
                          Case{3, 0, 2, 15}, Case{0, 0, 0, 1000}}) {
        SmallFab s({toolset(1), toolset(1)}, {step(0, 10), step(1, 10), step(0, 10)},
                   {rule(0, 5, 4)}, 1000);
        s.fab.setStop(c.mode, c.a, c.b);
        EXPECT_EQ(s.fab.simulate(1000), c.returns_at) << "mode " << c.mode;
        EXPECT_EQ(s.fab.elapsedMinutes() + s.fab.simulate(1000), 1000) << "cleared after use";
    }
    for (bool clear : {false, true}) {
        SmallFab s({toolset(1), toolset(1)}, {step(0, 10), step(1, 10), step(0, 10)},
                   {rule(0, 5, 4)}, 1000);
        s.fab.setStop(3, 0, 2);
        s.fab.setStop(1, 3, 1); // replaces the buffer stop at 15
        s.fab.setStop(4, 0, 0); // unknown: refused, the lot stop stays
        if (clear)
            s.fab.setStop(0, 0, 0);
        EXPECT_EQ(s.fab.simulate(1000), clear ? 1000 : 30);
    }
}

TEST(FabModel, ScrapTakesLotsOutOfTheFab) {
    SmallFab s({toolset(1)}, {step(0, 10, 0, 1000)}, {rule(0, 10, 3)}, 100);
    s.fab.simulate(100);
    EXPECT_EQ(s.fab.findLot(1), kFindScrapped);
    EXPECT_EQ(s.fab.outputCount(), 0);
    EXPECT_EQ(s.fab.wip(), 0);
}

TEST(FabModel, MachineCountBoundsAndMoreMachinesAtTheBottleneckRaiseOutput) {
    auto run = [](int32_t bottleneck_machines) {
        SmallFab s({toolset(2), toolset(1)}, {step(0, 10), step(1, 30), step(0, 10)},
                   {rule(0, 20, 0)}, 10000);
        EXPECT_EQ(s.fab.setMachineCount(1, bottleneck_machines), 0);
        s.fab.simulate(10000);
        return s.fab.outWafers();
    };
    const int32_t one = run(1), two = run(2);
    EXPECT_GT(two, one * 13 / 10) << one << " " << two;

    SmallFab s({toolset(2)}, {step(0, 10)}, {}, 100);
    EXPECT_EQ(s.fab.setMachineCount(0, 0), -2);
    EXPECT_EQ(s.fab.setMachineCount(1, 2), -2);
    EXPECT_EQ(s.fab.setMachineCount(-1, 2), -2);
}

TEST(FabModel, RemovingBusyMachinesWaitsForTheirLots) {
    SmallFab s({toolset(3)}, {step(0, 100)}, {}, 1000);
    for (int i = 0; i < 6; ++i)
        s.fab.enterLot(newLot());
    s.fab.simulate(50);
    EXPECT_EQ(s.fab.setMachineCount(0, 1), 0);
    s.fab.simulate(950);
    // Lots 1-3 finish together at 100; then only one machine works.
    EXPECT_EQ(s.finish(3), 100 * kMinute);
    EXPECT_EQ(s.finish(4), 200 * kMinute);
    EXPECT_EQ(s.finish(6), 400 * kMinute);
}

TEST(FabModel, BreakdownsInterruptAndResumeLots) {
    ToolsetSpec failing = toolset(1);
    failing.mean_time_between_failures = 50 * kMinute;
    failing.mean_time_to_repair = 20 * kMinute;
    SmallFab s({failing}, {step(0, 10)}, {rule(0, 10, 0)}, 20000);
    s.fab.simulate(20000);
    // Each lot keeps its 10 minutes of processing, whatever the breakdowns did to it.
    for (int32_t index : s.fab.finishedLots())
        ASSERT_EQ(s.fab.lot(index + 1)->processed, 10 * kMinute);
    // Offered a full load, the machine is never free for more work: busy or under repair.
    EXPECT_EQ(s.fab.lastUse(0), 100);
}

// Down time counts as used: a toolset whose repairs hold its lots back must not look idler
// than one that only processes.
TEST(FabModel, UsageCountsTimeDownAsUsed) {
    struct Case {
        const char* name;
        int32_t lots;      // entered at the start, 10 minutes each
        int32_t low, high; // usage of the whole run
    };
    // Down 20 of every 70 minutes on average: about 29 % with no lots at all.
    const Case cases[] = {{"idle", 0, 23, 35}, {"full", 100000, 100, 100}};
    for (const Case& c : cases) {
        ToolsetSpec failing = toolset(1);
        failing.mean_time_between_failures = 50 * kMinute;
        failing.mean_time_to_repair = 20 * kMinute;
        SmallFab s({failing}, {step(0, 10)}, {}, 20000);
        for (int32_t i = 0; i < c.lots; ++i)
            s.fab.enterLot(newLot());
        s.fab.simulate(20000);
        for (int32_t use : {s.fab.lastUse(0), s.fab.recentUse(0), s.fab.recentMachineUse(0, 0)}) {
            EXPECT_GE(use, c.low) << c.name;
            EXPECT_LE(use, c.high) << c.name;
        }
    }
}

TEST(FabModel, UsageCountsMaintenanceExactly) {
    SmallFab s({toolset(1)}, {step(0, 20)}, {rule(0, 10, 2)}, 1000);
    s.fab.simulate(5);
    s.fab.setMaintenance(0, 0, 100);
    s.fab.simulate(100); // busy 5..20, down 20..105: never free in this window
    EXPECT_EQ(s.fab.recentUse(0), 100);
    EXPECT_EQ(s.fab.recentMachineUse(0, 0), 100);
    s.fab.simulate(895);                        // down until 120, busy 120..140
    EXPECT_EQ(s.fab.lastUse(0), 14);            // 20 + 100 + 20 of 1000 minutes
    EXPECT_EQ(s.fab.recentMachineUse(0, 0), 4); // 15 + 20 of 895
}

TEST(FabModel, ALotKeepsItsWholeStepThroughTensOfThousandsOfBreakdowns) {
    // About 100000 breakdowns during one step, each leaving a stale completion event behind:
    // far more than a 16-bit event token tells apart.
    ToolsetSpec failing = toolset(1);
    failing.mean_time_between_failures = kMinute;
    failing.mean_time_to_repair = kMinute / 10;
    SmallFab s({failing}, {step(0, 100000)}, {rule(0, 1, 1)}, 1000000);
    s.fab.simulate(1000000);
    ASSERT_EQ(s.fab.outputCount(), 1);
    EXPECT_EQ(s.fab.lot(1)->processed, 100000 * kMinute);
    EXPECT_NEAR(static_cast<double>(s.finish(1)), 110000.0 * kMinute, 2000.0 * kMinute);
}

TEST(FabModel, LotRecordsStayWhereTheyAreWhileTheRunGrows) {
    // Moving every record at each growth stalls a long run for the time of the copy.
    SmallFab s({toolset(1)}, {step(0, 1)}, {rule(0, 1, 0)}, 100000);
    s.fab.simulate(10);
    const Lot* first = s.fab.lot(1);
    const Lot* tenth = s.fab.lot(10);
    s.fab.simulate(100000);
    ASSERT_GE(s.fab.lotCount(), 99999);
    EXPECT_EQ(s.fab.lot(1), first);
    EXPECT_EQ(s.fab.lot(10), tenth);
}

TEST(FabModel, YieldsWhileSlowDispatchesGoOn) {
    using namespace std::chrono_literals;
    YieldWatch watch;
    // 3000 lots, each dispatch held up for 0.1 ms as a slow dispatch rule would.
    Fab fab(options(30000), FabModel{{toolset(1)}, {rule(0, 10, 0)}, {{1, {step(0, 10)}}}}, "", "",
            Messenger(watch.window(), &FakeClock::read));
    fab.setDispatchObserver([](int32_t, int32_t) { FakeClock::now += 100us; });
    const auto start = FakeClock::now;
    fab.simulate(30000);
    ASSERT_GE(FakeClock::now - start, 299ms);
    EXPECT_GT(watch.yields(), 6u);
    EXPECT_LE(watch.largestGap(start, FakeClock::now), 50ms);
}

TEST(FabModel, NewLotCommandText) {
    struct Case {
        const char* text;
        bool ok, has_lot;
    };
    for (const Case& c :
         {Case{"", true, false}, Case{"   ", true, false},
          Case{"1 512 1 25 1000 0 0 0.0", true, true}, Case{"1 512 1 25 1000 2 3 1,5", true, true},
          Case{"1 512 1 25 1000 0 0", false, false}, Case{"2 512 1 25 1000 0 0 0.0", false, false},
          Case{"1 512 x 25 1000 0 0 0.0", false, false},
          Case{"1 512 1 25 1000 0 0 0.0 9", false, false}}) {
        bool has_lot = false;
        NewLot lot;
        EXPECT_EQ(parseNewLotCommand(c.text, has_lot, lot), c.ok) << c.text;
        EXPECT_EQ(has_lot, c.has_lot) << c.text;
    }
    bool has_lot = false;
    NewLot lot;
    ASSERT_TRUE(parseNewLotCommand("1 512 7 13 1000 2 3 1,5", has_lot, lot));
    EXPECT_EQ(lot.process, 512);
    EXPECT_EQ(lot.product, 7);
    EXPECT_EQ(lot.wafers, 13);
    EXPECT_EQ(lot.attribute, 1000);
    EXPECT_EQ(lot.priority, 2);
    EXPECT_EQ(lot.step, 3);
    EXPECT_EQ(lot.flow_factor_x10, 15);
}

TEST(FabModel, EnterLotRefusesWhatTheModelCannotHold) {
    // Each value has the range the lot-start file gives it. The run lasts 100 minutes, so a
    // start may lie at most 2147483647 minutes before minute 100: the lot-status file writes
    // a lot's age as a 32-bit number.
    constexpr Ticks kEarliestStart = (100 - int64_t{INT32_MAX}) * kMinute;
    struct Case {
        const char* what;
        void (*change)(NewLot&);
        bool entered;
    };
    const Case cases[] = {
        {"process without a run sheet", [](NewLot& l) { l.process = 2; }, false},
        {"step beyond the route", [](NewLot& l) { l.step = 2; }, false},
        {"last step", [](NewLot& l) { l.step = 1; }, true},
        {"no wafers", [](NewLot& l) { l.wafers = 0; }, false},
        {"too many wafers", [](NewLot& l) { l.wafers = 1001; }, false},
        {"most wafers", [](NewLot& l) { l.wafers = 1000; }, true},
        {"not yet started", [](NewLot& l) { l.start = kMinute; }, false},
        {"started too long ago", [](NewLot& l) { l.start = kEarliestStart - kMinute; }, false},
        {"started at the earliest", [](NewLot& l) { l.start = kEarliestStart; }, true},
        {"lowest priority of the file", [](NewLot& l) { l.priority = -INT32_MAX; }, true},
        {"priority below the file's", [](NewLot& l) { l.priority = INT32_MIN; }, false},
        {"highest priority", [](NewLot& l) { l.priority = INT32_MAX; }, true},
        {"negative product", [](NewLot& l) { l.product = -1; }, false},
        {"highest product", [](NewLot& l) { l.product = INT32_MAX; }, true},
        {"negative flow factor", [](NewLot& l) { l.flow_factor_x10 = -1; }, false},
        {"flow factor over 1000000", [](NewLot& l) { l.flow_factor_x10 = 10000001; }, false},
        {"flow factor 1000000", [](NewLot& l) { l.flow_factor_x10 = 10000000; }, true},
        {"lowest attribute", [](NewLot& l) { l.attribute = INT32_MIN; }, true},
    };
    for (const Case& c : cases) {
        SmallFab s({toolset(1)}, {step(0, 10), step(0, 10)}, {}, 100);
        NewLot l = newLot();
        c.change(l);
        EXPECT_EQ(s.fab.enterLot(l), c.entered ? 1 : 0) << c.what;
        EXPECT_EQ(s.fab.wip(), c.entered ? 1 : 0) << c.what;
    }
}

TEST(FabModel, PriorityChangesKeepToTheRangeOfTheFile) {
    SmallFab s({toolset(1)}, {step(0, 10)}, {}, 100);
    s.fab.enterLot(newLot());
    s.fab.changePriority(1, INT32_MIN);
    EXPECT_EQ(s.fab.lot(1)->priority, 0);
    s.fab.changePriority(1, -INT32_MAX);
    EXPECT_EQ(s.fab.lot(1)->priority, -INT32_MAX);
}

TEST(FabModel, RunSheetReloadReadsTheFileAgain) {
    corvex_test::TempFolder in;
    in.write("1.rs", corvex_test::runSheet({{0, "10"}}));
    Fab fab(options(1000), FabModel{{toolset(1), toolset(1)}, {}, {}}, in.path(), in.path(),
            Messenger());
    EXPECT_EQ(fab.loadRunSheet(1), 0);
    fab.enterLot(newLot());
    in.write("1.rs", corvex_test::runSheet({{1, "10"}, {0, "10"}}));
    EXPECT_EQ(fab.loadRunSheet(1), 0);
    EXPECT_EQ(fab.loadRunSheet(2), -1);
    in.write("1.rs", "broken");
    EXPECT_EQ(fab.loadRunSheet(1), -1);
    fab.simulate(1000);
    // The lot started on the first sheet and finished on the second: two steps.
    EXPECT_EQ(fab.lot(1)->finish, 20 * kMinute);
}

// ---------------------------------------------------------------------------------------------
// The demo fab

Options demoOptions(int32_t total) {
    Options o;
    o.lot_start_file = "lot_sequence.strt";
    o.output_name = "fabdll";
    o.total_minutes = total;
    return o;
}

TEST(DemoFab, DefaultRunIsPinned) {
    // A deliberate change of the model or the engine changes these figures; update them then.
    auto fab = Fab::create(demoOptions(200000), CORVEX_DEMO_DIR, "", Messenger());
    EXPECT_EQ(fab->simulate(200000), 200000);
    EXPECT_EQ(fab->outLots(), 2385);
    EXPECT_EQ(fab->outWafers(), 59565);
    EXPECT_EQ(fab->wip(), 241);

    Options preset = demoOptions(200000);
    preset.use_plugin = true;
    preset.prio_list = 1;
    auto dispatched = Fab::create(preset, CORVEX_DEMO_DIR, "", Messenger());
    std::string error;
    ASSERT_TRUE(dispatched->attachPlugin(engineFolder(), error)) << error;
    dispatched->simulate(200000);
    EXPECT_EQ(dispatched->outLots(), 2380);
    EXPECT_EQ(dispatched->outWafers(), 59440);
}

// The lot-status file of a fixed-seed demo run, byte for byte. A deliberate change of the
// model, the engine or the file format changes it; then write the new file with
// CORVEX_UPDATE_GOLDEN=1 and review the difference.
TEST(DemoFab, LotStatusSnapshotMatchesTheStoredOne) {
    const std::string golden = std::string(CORVEX_GOLDEN_DIR) + "/demo_fab_30000.lstat";
    corvex_test::TempFolder out;
    auto fab = Fab::create(demoOptions(200000), CORVEX_DEMO_DIR, out.path(), Messenger());
    fab->simulate(30000);
    ASSERT_TRUE(fab->writeLotStatus());
    const std::string written = out.read("corvex_0.lstat");
    ASSERT_FALSE(written.empty());
    if (std::getenv("CORVEX_UPDATE_GOLDEN")) {
        std::ofstream(golden, std::ios::binary) << written;
        GTEST_SKIP() << "stored " << golden;
    }
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << golden;
    const std::string stored{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(written == stored) << "the lot-status snapshot differs from " << golden;
}

TEST(DemoFab, LittlesLawHoldsOverALongRun) {
    const int32_t warmup = 100000, total = 600000, sample = 10;
    auto fab = Fab::create(demoOptions(total), CORVEX_DEMO_DIR, "", Messenger());
    fab->simulate(warmup);
    double wip_minutes = 0;
    for (int32_t t = warmup; t < total; t += sample) {
        wip_minutes += static_cast<double>(fab->wip()) * sample;
        fab->simulate(sample);
    }
    const double mean_wip = wip_minutes / (total - warmup);
    // Every departure in the window, ready or scrapped, with its whole time in the fab.
    int departures = 0;
    double time_in_fab = 0;
    for (int32_t n = 1; n <= fab->lotCount(); ++n) {
        const Lot* lot = fab->lot(n);
        if ((lot->state == LotState::Ready || lot->state == LotState::Scrapped) &&
            lot->finish >= minutesToTicks(warmup)) {
            ++departures;
            time_in_fab += static_cast<double>(lot->finish - lot->start) / kTicksPerMinute;
        }
    }
    const double throughput = departures / static_cast<double>(total - warmup);
    const double cycle_time = time_in_fab / departures;
    EXPECT_NEAR(mean_wip, throughput * cycle_time, 0.04 * mean_wip)
        << "WIP " << mean_wip << " throughput " << throughput << " cycle time " << cycle_time;
    EXPECT_GT(mean_wip, 150);
}

TEST(DemoFab, AMachineMoreAtTheBottleneckRaisesWafersOut) {
    auto run = [](int32_t toolset, int32_t extra) {
        auto fab = Fab::create(demoOptions(200000), CORVEX_DEMO_DIR, "", Messenger());
        fab->setMachineCount(toolset, fab->toolset(toolset).count + extra);
        fab->simulate(200000);
        return fab->outWafers();
    };
    const int32_t base = run(4, 0);
    const int32_t stepper = run(4, 1) - base; // the bottleneck
    const int32_t tester = run(15, 1) - base; // plenty of capacity already
    EXPECT_GT(stepper, 500);
    EXPECT_GT(stepper, 5 * std::max(tester, 1)) << stepper << " " << tester;
}

} // namespace
