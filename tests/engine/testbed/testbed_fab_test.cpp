// The fab over small testbeds with constant times, so that every finish time can be worked out
// by hand: flow, loading, transport, setups, batches, cascades, breakdowns, maintenance,
// dedication, time limits, and what the front end changes while it runs.
#include "models/smt2020/fab/testbed_fab.h"

#include "fab_figures.h"
#include "small_testbed.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace corvex;
using namespace corvex::testbed;

// The cast drops any fraction of a tick. A minute has 1000 ticks, so 0.2 gives 200 and 0.001, the
// gap used for lots that arrive almost together, gives a single tick.
Ticks minutes(double m) {
    return static_cast<Ticks>(m * kTicksPerMinute);
}

// Runs `model` for a day and returns the finish minute of each lot.
std::vector<double> finishMinutes(const smt2020::Testbed& model, Settings settings = {}) {
    // Each call builds a new fab from the model, so a test may change the model between calls and
    // compare the results without anything carried over from the earlier run.
    TestbedFab fab(model, settings);
    fab.runUntil(minutes(1440));
    std::vector<double> done;
    // Lots are numbered from 1, so entry n - 1 of the result belongs to lot n. A lot still under
    // way after the day stands as -1, which matches no expected finish time.
    for (int32_t n = 1; n <= fab.lotCount(); ++n)
        done.push_back(fab.lot(n).state == LotInfo::State::Done
                           ? static_cast<double>(fab.lot(n).finish) / kTicksPerMinute
                           : -1);
    return done;
}

TEST(TestbedFab, LotsFlowThroughTheirSteps) {
    using Change = std::function<void(smt2020::Testbed&)>;
    const struct {
        const char* name;
        Change change;
        std::vector<double> finish;
    } cases[] = {
        {"three steps of ten minutes", [](smt2020::Testbed&) {}, {30}},
        {"load and unload",
         [](smt2020::Testbed& m) {
             // One minute to load, ten to process and two to unload make 13 for each step, and
             // three steps end at 39.
             m.tool_groups[0].load = minutes(1);
             m.tool_groups[0].unload = minutes(2);
         },
         {39}},
        {"transport between steps",
         [](smt2020::Testbed& m) {
             // Three steps have two moves between them, 30 + 2 x 5 = 40; nothing is added before
             // the first step or after the last.
             m.transports.push_back({"Fab", "Fab", constantMinutes(5)});
         },
         {40}},
        {"two lots share one tool",
         [](smt2020::Testbed& m) { m.orders[0].repeats = 2; },
         {50, 60}}, // FIFO: the second lot's first step before the first lot's second
        {"two tools",
         [](smt2020::Testbed& m) {
             // The second lot is released at 5, the interval given to order(1, 5), and with a tool
             // for each lot neither waits: 30 and 5 + 30 = 35.
             m.orders[0].repeats = 2;
             m.tool_groups[0].tools = 2;
         },
         {30, 35}},
        {"per piece",
         [](smt2020::Testbed& m) {
             // The process time now counts for each wafer, so a lot of 25 spends 25 minutes in
             // step 0 and 20 in the two others.
             m.routes[0].steps[0].per = smt2020::Step::Per::Piece;
             m.routes[0].steps[0].process = constantMinutes(1);
         },
         {45}},
        {"a setup from any state",
         [](smt2020::Testbed& m) {
             for (auto& s : m.routes[0].steps)
                 s.setup = "A";
             m.setup_changes.push_back({"", "A", minutes(15)});
         },
         {45}}, // once: the tool stays in A
        {"the step's own setup time",
         [](smt2020::Testbed& m) {
             m.routes[0].steps[1].setup = "B";
             // The model lists no setup change into B, so the four minutes can come from the step
             // alone: 30 + 4 = 34. The flag tells a time that was given from one left out.
             m.routes[0].steps[1].has_setup_time = true;
             m.routes[0].steps[1].setup_time = minutes(4);
         },
         {34}},
        {"a sampled-out step",
         [](smt2020::Testbed& m) { m.routes[0].steps[1].step_percent = 0; },
         {20}},
        {"certain rework, once",
         [](smt2020::Testbed& m) {
             // Step numbers start at 0, so the lot goes back from its last step to the second:
             // steps 0, 1, 2, 1, 2 take 50 minutes. At 100 percent the lot would circle for ever
             // if the rework could happen more than once.
             m.routes[0].steps[2].rework_step = 1;
             m.routes[0].steps[2].rework_percent = 100;
         },
         {50}},
    };
    for (const auto& c : cases) {
        // A new model for each case keeps one case's change out of the next. The order goes in
        // before the change is applied, because several changes edit orders[0].
        smt2020::Testbed model = oneGroupTestbed(3);
        model.orders.push_back(order(1, 5));
        c.change(model);
        EXPECT_EQ(finishMinutes(model), c.finish) << c.name;
    }
}

TEST(TestbedFab, CountsEveryLotStepAndEvent) {
    smt2020::Testbed model = oneGroupTestbed(3);
    model.orders.push_back(order(4, 100));
    TestbedFab fab(model, {});
    // The first lot is due for release at minute 0, yet it exists only once the clock is run. Lots
    // of the initial WIP differ: they are there as soon as the fab is built.
    EXPECT_EQ(fab.lotCount(), 0);
    fab.runUntil(minutes(1000));
    EXPECT_EQ(fab.now(), minutes(1000));
    EXPECT_EQ(fab.released(), 4);
    EXPECT_EQ(fab.finished(), 4);
    EXPECT_EQ(fab.finishedWafers(), 100);
    EXPECT_EQ(fab.wip(), 0);
    EXPECT_EQ(fab.lotSteps(), 12);
    // Releases and finished steps account for 16 events; how many more the fab needs for its own
    // work is left open, so the check is a lower bound.
    EXPECT_GE(fab.events(), 4u + 12u);
    EXPECT_EQ(fab.groupTimes(0).busy, minutes(120));
    // One tool offered for 1000 minutes, of which 4 lots x 3 steps x 10 minutes = 120 were busy.
    EXPECT_EQ(fab.groupTimes(0).capacity, minutes(1000));
    EXPECT_EQ(fab.results().window().lots_out, 4);
    EXPECT_DOUBLE_EQ(meanCycleMinutes(fab), 30);
    EXPECT_EQ(fab.lot(1).name, "Lot_1");
    EXPECT_EQ(fab.lot(4).start, minutes(300));
    // Lot 4 starts at 3 x 100 = 300, and its due time lies 1000 minutes after its start.
    EXPECT_EQ(fab.lot(4).due, minutes(1300));
    EXPECT_EQ(fab.lot(5).number, 0) << "no such lot";
}

TEST(TestbedFab, KeepsNoReferenceToItsModel) {
    std::unique_ptr<TestbedFab> fab;
    {
        // The model dies at the end of this block, before the fab runs. Setup changes, steps,
        // transports and orders are all filled in, so that a pointer kept into one of them would
        // be read after its end.
        smt2020::Testbed model = oneGroupTestbed(3);
        model.setup_changes.push_back({"", "A", minutes(5)});
        model.routes[0].steps[1].setup = "A";
        model.transports.push_back({"Fab", "Fab", constantMinutes(1)});
        model.orders.push_back(order(2, 100));
        fab = std::make_unique<TestbedFab>(model, Settings{});
    }
    fab->runUntil(minutes(1000));
    EXPECT_EQ(fab->finished(), 2);
    // Lot 1 paid five minutes for the setup to A. Lot 2, released at 100, needs 3 x 10 for its
    // steps and 2 x 1 for its moves, and finds the setup done.
    EXPECT_EQ(fab->lot(2).finish, minutes(100 + 32)) << "two moves; the tool is still in A";
}

TEST(TestbedFab, TheInitialWipWaitsAtItsStepAtTimeZero) {
    smt2020::Testbed model = oneGroupTestbed(3);
    smt2020::WipLot wip;
    wip.name = "Init_1";
    wip.priority = 10;
    wip.wafers = 25;
    // Step 2 is the last of three, so each lot has ten minutes of work left and the single tool
    // ends them at 10 and 20.
    wip.step = 2;
    wip.start = minutes(0);
    wip.due = minutes(500);
    // The same entry twice makes two lots with the same name; the lot number, not the name, tells
    // them apart.
    model.wip = {wip, wip};
    TestbedFab fab(model, {});
    EXPECT_EQ(fab.wip(), 2);
    EXPECT_EQ(fab.waiting(0), 2);
    EXPECT_EQ(fab.lot(1).state, LotInfo::State::Waiting);
    EXPECT_EQ(fab.lot(1).step, 2);
    EXPECT_EQ(fab.lot(2).name, "Init_1");
    fab.runUntil(minutes(100));
    EXPECT_EQ(fab.lot(1).finish, minutes(10));
    EXPECT_EQ(fab.lot(2).finish, minutes(20));
}

TEST(TestbedFab, HotLotsGoFirstAndPrioritiesChange) {
    smt2020::Testbed model = oneGroupTestbed(1);
    model.routes[0].steps[0].process = constantMinutes(100);
    model.orders = {order(3, 1), order(1, 1, 20)};
    // Starting at 3, after the regular lots at 0, 1 and 2, gives the hot lot the number 4.
    model.orders[1].start = minutes(3);
    TestbedFab fab(model, {});
    fab.runUntil(minutes(5)); // lot 1 in process, 2 and 3 regular, 4 hot waiting
    EXPECT_EQ(fab.waiting(0), 3);
    EXPECT_EQ(fab.lot(1).state, LotInfo::State::Processing);
    // The change reorders the queue but does not disturb lot 1 on the tool. When that ends at 100,
    // the order is lot 3 (30), lot 4 (20), lot 2 (10), each taking 100 minutes.
    EXPECT_TRUE(fab.changePriority(3, 30));
    // Lots 0 and 99 do not exist, and 15 and 0 are no priority classes. Lot 2 is waiting and could
    // be changed, so its two refusals come from the priority alone.
    const struct { int32_t lot, priority; } refused[] = {{0, 10}, {99, 10}, {2, 15}, {2, 0}};
    for (const auto& r : refused)
        EXPECT_FALSE(fab.changePriority(r.lot, r.priority)) << r.lot << " " << r.priority;
    fab.runUntil(minutes(1000));
    EXPECT_EQ(fab.lot(3).finish, minutes(200)) << "super hot";
    EXPECT_EQ(fab.lot(4).finish, minutes(300)) << "hot";
    EXPECT_EQ(fab.lot(2).finish, minutes(400));
    EXPECT_FALSE(fab.changePriority(1, 20)) << "done";
}

TEST(TestbedFab, BatchesStartAtTheirMinimum) {
    smt2020::Testbed model = oneGroupTestbed(1);
    smt2020::Step& s = model.routes[0].steps[0];
    s.per = smt2020::Step::Per::Batch;
    s.process = constantMinutes(100);
    // Lots have 25 wafers, so a batch takes two lots at least and three at most. The tool starts
    // as soon as two are there instead of holding out for a third; at 110 three lots wait and all
    // fit.
    s.batch_min_wafers = 50;
    s.batch_max_wafers = 75;
    model.orders.push_back(order(5, 10));
    // Lots at 0, 10, 20, 30, 40: the first two start at 10; 3, 4, 5 wait for the tool.
    EXPECT_EQ(finishMinutes(model), (std::vector<double>{110, 110, 210, 210, 210}));
}

TEST(TestbedFab, CascadingToolsOverlapTheirLots) {
    smt2020::Testbed model = oneGroupTestbed(1);
    model.tool_groups[0].cascading = true;
    // The interval sets when the tool may take another lot, not how long a lot stays: entries at
    // 0, 4 and 8 each last ten minutes.
    model.routes[0].steps[0].batch_interval = minutes(4);
    model.orders.push_back(order(3, 0.001));
    // Lots a tick apart: the next enters 4 min after the one before.
    EXPECT_EQ(finishMinutes(model), (std::vector<double>{10, 14, 18}));
    model.routes[0].steps[0].batch_interval = 0;
    model.routes[0].steps[0].per = smt2020::Step::Per::Piece;
    // The first lot ends at 10 + 24 x 0.2 = 14.8. The second enters at 25 x 0.2 = 5 and ends at
    // 19.8. The batch interval was set to 0 above, so that the spacing comes from the wafers
    // alone.
    model.routes[0].steps[0].piece_interval = minutes(0.2);
    model.orders[0].repeats = 2;
    // The first wafer 10 min, each further 0.2; the next lot enters after 25 x 0.2.
    EXPECT_EQ(finishMinutes(model), (std::vector<double>{14.8, 19.8}));
}

// One tool, breakdowns every 90 min of running (constant) lasting 10, first at 90.
smt2020::Testbed breakdownTestbed() {
    smt2020::Testbed model = oneGroupTestbed(1);
    // The pair is the running time up to a failure and the length of the repair. The time up to
    // the first failure comes separately, from the last argument of the attachment below, which
    // points to this calendar by its index 0.
    model.down_calendars.push_back({"BREAK", constantMinutes(90), constantMinutes(10)});
    model.attachments.push_back(
        attachment(smt2020::Attachment::Calendar::Down, 0, {0}, constantMinutes(90)));
    return model;
}

TEST(TestbedFab, BreakdownsTakeTheToolAfterItsJob) {
    smt2020::Testbed model = breakdownTestbed();
    TestbedFab idle(model, {});
    idle.runUntil(minutes(1000));
    // An idle tool fails too: down from 90 to 100, then from 190 to 200, and so on up to 990 to
    // 1000, ten repairs of ten minutes.
    EXPECT_EQ(idle.toolTimes(0, 0).down, minutes(100));
    EXPECT_EQ(idle.toolTimes(0, 0).maintenance, 0);

    // The failure at 90 now falls inside the first job, which runs on to 100; by default the
    // repair begins only then.
    model.routes[0].steps[0].process = constantMinutes(100);
    model.orders.push_back(order(2, 1));
    TestbedFab busy(model, {});
    busy.runUntil(minutes(1000));
    EXPECT_EQ(busy.lot(1).finish, minutes(100));
    // Down 100 to 110; the second lot then runs 110 to 210.
    EXPECT_EQ(busy.lot(2).finish, minutes(210));
}

TEST(TestbedFab, BreakdownsThatInterruptStretchTheJobInside) {
    smt2020::Testbed model = breakdownTestbed();
    model.routes[0].steps[0].process = constantMinutes(100);
    model.orders.push_back(order(2, 1));
    Settings settings;
    settings.breakdowns_interrupt = true;
    TestbedFab fab(model, settings);
    fab.runUntil(minutes(1000));
    // Down 90 to 100 in the first lot's job; the next failure 90 after the repair, at 190, in
    // the second lot's job (110 to 210).
    EXPECT_EQ(fab.lot(1).finish, minutes(110));
    EXPECT_EQ(fab.lot(2).finish, minutes(220));
    // Busy time leaves the repairs out: the two jobs were stretched to 110 minutes each, but 100
    // minutes of each are work.
    EXPECT_EQ(fab.toolTimes(0, 0).busy, minutes(200));
    // Down 90-100, 190-200, then failures at 290, 390 ... while idle: ten in all by 1000.
    EXPECT_EQ(fab.toolTimes(0, 0).down, minutes(100));

    // A cascading tool takes the second lot at 60; the breakdown at 90 stretches both lots
    // inside and the moment it may take the third (120 to 130); the next failure, at 190,
    // stretches the third.
    model.routes[0].steps[0].batch_interval = minutes(60);
    // With the interval of 60, entries would be at 0, 60 and 120. Lot 2 ends at 60 + 100 + 10 =
    // 170, ahead of the second failure; lot 3 enters at 130 and ends at 130 + 100 + 10 = 240.
    model.tool_groups[0].cascading = true;
    model.orders[0].repeats = 3;
    TestbedFab cascade(model, settings);
    cascade.runUntil(minutes(1000));
    EXPECT_EQ(cascade.lot(1).finish, minutes(110));
    EXPECT_EQ(cascade.lot(2).finish, minutes(170));
    EXPECT_EQ(cascade.lot(3).finish, minutes(240));
}

TEST(TestbedFab, MaintenanceByTimeAndByWafers) {
    smt2020::Testbed model = oneGroupTestbed(1);
    // The flag tells whether the calendar counts wafers. A calendar by time uses the period of 200
    // minutes, one by wafers uses the 50 wafers, and the field that does not apply is 0.
    model.pm_calendars.push_back({"PM_T", false, minutes(200), 0, constantMinutes(20)});
    model.pm_calendars.push_back({"PM_W", true, 0, 50, constantMinutes(30)});
    const auto by_time =
        attachment(smt2020::Attachment::Calendar::Pm, 0, {0}, constantMinutes(100));
    // The 1 is the position of PM_W in pm_calendars, so the order of the two pushes above matters.
    // The last argument is the number of wafers up to the first maintenance.
    const auto by_wafers = attachment(smt2020::Attachment::Calendar::Pm, 1, {0}, {}, 50);
    model.attachments = {by_time};
    TestbedFab timed(model, {});
    timed.runUntil(minutes(1000)); // at 100, 300, 500, 700, 900
    // Five services of 20 minutes; they are booked as maintenance, and the down time next to it
    // stays 0.
    EXPECT_EQ(timed.groupTimes(0).maintenance, minutes(100));
    EXPECT_EQ(timed.groupTimes(0).down, 0);

    // The second lot brings the count to 50 wafers at 20. Maintenance then holds the tool until
    // 50, and the third lot, which has waited since the start, ends at 60.
    model.attachments = {by_wafers};
    model.orders.push_back(order(3, 0.001));
    // Lots of 25 wafers: after the second, 30 min of maintenance.
    EXPECT_EQ(finishMinutes(model), (std::vector<double>{10, 20, 60}));
}

TEST(TestbedFab, DedicationKeepsALotOnItsTool) {
    smt2020::Testbed model = oneGroupTestbed(3, 2);
    model.tool_groups.push_back(toolGroup("Other", 1));
    // The middle step runs in another group, so both tools of group 0 are free when the lot
    // returns and only the dedication decides which one takes it.
    model.routes[0].steps[1].tool_group = 1;
    model.routes[0].steps[0].dedicated_step = 2;
    model.orders.push_back(order(1, 5));
    TestbedFab fab(model, {});
    fab.runUntil(minutes(100));
    ASSERT_EQ(fab.finished(), 1);
    // The sum shows that both steps ran in this group; the next check, that one of the tools did
    // nothing, shows that they shared a tool.
    EXPECT_EQ(fab.toolTimes(0, 0).busy + fab.toolTimes(0, 1).busy, minutes(20));
    EXPECT_TRUE(fab.toolTimes(0, 0).busy == 0 || fab.toolTimes(0, 1).busy == 0)
        << "both steps on one tool";
}

TEST(TestbedFab, TimeLimitsAreCountedNotEnforced) {
    smt2020::Testbed model = oneGroupTestbed(3);
    model.routes[0].steps[0].time_limit_step = 1;
    model.routes[0].steps[0].time_limit = minutes(5); // broken from the start of step 0 only
    model.routes[0].steps[1].time_limit_step = 2;
    model.routes[0].steps[1].time_limit = minutes(15); // kept
    model.orders.push_back(order(1, 5));
    const struct {
        bool from_end;
        int64_t violations;
    } cases[] = {{false, 1}, {true, 0}};
    // From the start of step 0 to the start of step 1 pass 10 minutes, over the limit of 5; from
    // the start of step 1 to that of step 2 also 10, within 15. Counted from the end of a step,
    // both waits are 0. Either way the lot finishes and both limits are checked.
    for (const auto& c : cases) {
        Settings settings;
        settings.time_limit_from_step_end = c.from_end;
        TestbedFab fab(model, settings);
        fab.runUntil(minutes(100));
        EXPECT_EQ(fab.finished(), 1);
        EXPECT_EQ(fab.results().timeLimitChecks(), 2);
        EXPECT_EQ(fab.results().timeLimitViolations(), c.violations) << c.from_end;
    }
}

TEST(TestbedFab, ToolCountsChangeWhileItRuns) {
    smt2020::Testbed model = oneGroupTestbed(1);
    model.routes[0].steps[0].process = constantMinutes(100);
    model.orders.push_back(order(3, 0.001));
    TestbedFab fab(model, {});
    // The model has group 0 alone, so -1 and 1 name no group; the other two pairs have a valid
    // group and a count out of range. A count of 0 is accepted below.
    for (const auto& [group, count] :
         {std::pair{-1, 1}, std::pair{1, 1}, std::pair{0, -1}, std::pair{0, 1000}})
        EXPECT_FALSE(fab.setToolCount(group, count)) << group << " " << count;
    fab.runUntil(minutes(50));
    EXPECT_TRUE(fab.setToolCount(0, 0)); // the running lot finishes, then no tool takes more
    fab.runUntil(minutes(300));
    EXPECT_EQ(fab.finished(), 1);
    EXPECT_EQ(fab.waiting(0), 2);
    EXPECT_EQ(fab.toolCount(0), 0);
    // Capacity stops when the tool is withdrawn at 50, although its last job runs on to 100.
    EXPECT_EQ(fab.groupTimes(0).capacity, minutes(50));
    // The waiting lots start within this call, without the clock moving, so the queue is already
    // empty below. Both lots run from 300 to 400, and the two tools add 2 x 200 minutes of
    // capacity by 500.
    EXPECT_TRUE(fab.setToolCount(0, 2));
    EXPECT_EQ(fab.toolCount(0), 2);
    EXPECT_EQ(fab.waiting(0), 0) << "both new tools take a lot at once";
    fab.runUntil(minutes(500));
    EXPECT_EQ(fab.lot(2).finish, minutes(400));
    EXPECT_EQ(fab.lot(3).finish, minutes(400));
    EXPECT_EQ(fab.groupTimes(0).capacity, minutes(50 + 2 * 200));
}

TEST(TestbedFab, LotsEnteredByHand) {
    smt2020::Testbed model = oneGroupTestbed(3);
    TestbedFab fab(model, {});
    const struct {
        int32_t part, wafers, priority, step;
        // The rows differ from a valid entry in one field each: the part twice, the wafers, the
        // priority, the step twice and the start. The clock is at 0 here, so a start of 1 lies in
        // the future.
        Ticks start;
    } refused[] = {{1, 25, 10, 0, 0}, {-1, 25, 10, 0, 0}, {0, 0, 10, 0, 0}, {0, 25, 11, 0, 0},
                   {0, 25, 10, 3, 0}, {0, 25, 10, -1, 0}, {0, 25, 10, 0, 1}}; // a start after now
    for (const auto& r : refused)
        EXPECT_EQ(fab.enterLot(r.part, r.wafers, r.priority, r.step, r.start), 0)
            << r.part << " " << r.wafers << " " << r.priority << " " << r.step << " " << r.start;
    fab.runUntil(minutes(10));
    const int32_t n = fab.enterLot(0, 12, 20, 1, minutes(4));
    // The refused entries above used up no number.
    EXPECT_EQ(n, 1);
    const LotInfo lot = fab.lot(n);
    EXPECT_EQ(lot.state, LotInfo::State::Processing);
    EXPECT_EQ(lot.wafers, 12);
    EXPECT_EQ(lot.priority, 20);
    EXPECT_EQ(lot.group, 0);
    EXPECT_EQ(lot.start, minutes(4)) << "a lot entered by hand may have started before now";
    // Entered at step 1 of three, the lot has 2 x 10 = 20 minutes of work left, counted from now
    // and not from its start at 4.
    EXPECT_EQ(lot.due, minutes(10 + 3 * 20)) << "three raw process times of what is left";
    fab.runUntil(minutes(100));
    EXPECT_EQ(fab.lot(n).finish, minutes(30));
    // The view refers to characters that the fab owns. A hundred more lots make its storage grow;
    // if the names moved with it, the view would point at freed memory.
    const std::string_view name = fab.lot(n).name;
    for (int i = 0; i < 100; ++i)
        fab.enterLot(0, 25, 10, 0, fab.now());
    EXPECT_EQ(name, "Lot_1") << "a lot's name stays where it is while lots come";
}

TEST(TestbedFab, ReleasesStopAtTheLotLimitAndLotsEnteredByHandToo) {
    smt2020::Testbed model = oneGroupTestbed(1, 1);
    model.orders.push_back(order(100, 1)); // three lots a minute
    // Three full releases make nine lots. The fourth has room for one of its three, so the count
    // ends at 10, not at 9 or 12.
    model.orders[0].lots_per_release = 3;
    Settings settings;
    settings.max_lots = 10;
    TestbedFab fab(model, settings);
    fab.runUntil(minutes(2));
    EXPECT_FALSE(fab.lotLimitReached()) << "six lots so far";
    fab.runUntil(minutes(100));
    EXPECT_TRUE(fab.lotLimitReached());
    EXPECT_EQ(fab.lotCount(), 10) << "the release that reaches the limit is cut short";
    // A lot entered by hand meets the same limit and gets 0, the answer for any refused entry.
    EXPECT_EQ(fab.enterLot(0, 25, 10, 0, fab.now()), 0);
    EXPECT_EQ(fab.lotCount(), 10);
}

TEST(TestbedFab, ALotInTransportIsBoundForItsNextGroup) {
    smt2020::Testbed model = oneGroupTestbed(2);
    model.orders.push_back(order(1, 1));
    model.transports.push_back({"Fab", "Fab", constantMinutes(5)});
    TestbedFab fab(model, {});
    fab.runUntil(minutes(12)); // the first step ends at 10, the lot arrives at 15
    LotInfo lot = fab.lot(1);
    EXPECT_EQ(lot.state, LotInfo::State::Moving);
    // While the lot moves it belongs to no group and bound names the one it goes to; on arrival
    // the two swap roles. The info is a copy, so it has to be fetched again after the clock moves.
    EXPECT_EQ(lot.group, -1);
    EXPECT_EQ(lot.bound, 0);
    fab.runUntil(minutes(16));
    lot = fab.lot(1);
    EXPECT_EQ(lot.state, LotInfo::State::Processing);
    EXPECT_EQ(lot.group, 0);
    EXPECT_EQ(lot.bound, -1);
}

TEST(TestbedFab, TheSameSeedRepeatsARunAndAnotherDiffers) {
    smt2020::Testbed model = oneGroupTestbed(5, 2);
    // Both the process times and the choice to skip a step are drawn at random. Fifty lots with
    // five steps each give so many draws that two seeds will hardly agree on every finish time.
    for (auto& s : model.routes[0].steps) {
        s.process = {smt2020::TimeSpec::Kind::Uniform, minutes(10), minutes(4)};
        s.step_percent = 70;
    }
    model.orders.push_back(order(50, 7));
    Settings other;
    other.seed = 7;
    const std::vector<double> first = finishMinutes(model);
    EXPECT_EQ(finishMinutes(model), first);
    EXPECT_NE(finishMinutes(model, other), first);
}

} // namespace
