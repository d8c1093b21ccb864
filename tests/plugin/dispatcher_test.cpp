/*
 * Runs the dispatcher in-process on a small hand-built fab and compares return codes, queue orders
 * and report text with worked-out results. A request passes through the fixture's sort helper,
 * which hands the queue and the fab's lot table to the dispatcher. The dispatcher reorders the
 * queue in place and appends to a report that grows over its lifetime. Clock, run sheets and
 * registered queues are dispatcher state and have to be set before the sort that depends on them,
 * while the lot table comes with the request.
 */
#include "dispatcher.h"
#include "fab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

using tesmarin::Dispatcher;

namespace {

// GoogleTest builds a new fixture for each test, so clock, registrations and report never leak
// from one test into another. Within a test they do carry over between requests.
class DispatcherTest : public ::testing::Test {
protected:
    // The machine table has to be sized first: a new dispatcher has room for one toolset, and a
    // registration outside the table is ignored. Reversing the two steps would leave toolsets 1 to
    // 7 without queues.
    void registerAllQueues() {
        dispatcher.initMachines(machine_table(fab.queues.size()));
        for (std::size_t t = 0; t < fab.queues.size(); ++t)
            for (int32_t s = 0; s < 3; ++s)
                dispatcher.registerQueue(fab.queues[t][static_cast<std::size_t>(s)],
                                         static_cast<int32_t>(t), s);
    }

    // Takes the toolset after the dispatch type, unlike sortQueue, because many tests don't care
    // about it. Toolset and priority list show up in the report text.
    int32_t sort(lot_queue& queue, int32_t dispatch_type, int32_t toolset = 7,
                 int32_t prio_list = 0) {
        return dispatcher.sortQueue(toolset, dispatch_type, prio_list, queue, fab.lots);
    }

    // Declared before the dispatcher and so destroyed after it, which keeps the queue addresses
    // held by the dispatcher valid for its whole life.
    TestFab fab;
    Dispatcher dispatcher;
};

// At clock 5000 the waits are 500, 2000, 800 and 1500. Attribute order gives 2, 3, 1, 4; lots 2
// and 4 have waited more than 1000 and move to the front, still in attribute order, which gives 2,
// 4, 3, 1. The report shows the queue before and after the sort, each time with the lot then at
// its head.
TEST_F(DispatcherTest, WorkedExampleOfDispatchTypeOneWithItsPrintouts) {
    dispatcher.updateClock(5000);
    fab.addLot(1, 2, 4500); // A
    fab.addLot(2, 1, 3000); // B
    fab.addLot(3, 1, 4200); // C
    fab.addLot(4, 3, 3500); // D
    lot_queue queue = queueOf({lot(1), lot(2), lot(3), lot(4)});

    EXPECT_EQ(sort(queue, 1), 2);
    EXPECT_EQ(ids(queue), (std::vector<int32_t>{2, 4, 3, 1}));
    EXPECT_EQ(dispatcher.report(),
              "\nPrintout of prio 0 list at 5000.\n"
              "1   2\n2   1\n3   1\n4   3\n"
              "Lot 1 with attribute 2 and waiting time 500 is ready for process in toolset 7.\n"
              "\n"
              "\nPrintout of prio 0 list at 5000.\n"
              "2   1\n4   3\n3   1\n1   2\n"
              "Lot 2 with attribute 1 and waiting time 2000 is ready for process in toolset 7.\n"
              "\n");
}

// Lot 12 has waited 2000 and lot 15 only 200, so the queue is already in order and both printouts
// are identical.
TEST_F(DispatcherTest, PrintoutExampleLineForLine) {
    dispatcher.updateClock(5000);
    fab.addLot(12, 1, 3000);
    fab.addLot(15, 2, 4800);
    lot_queue queue = queueOf({lot(12), lot(15)});
    ASSERT_EQ(sort(queue, 1), 2);
    const std::string printout =
        "\nPrintout of prio 0 list at 5000.\n12   1\n15   2\n"
        "Lot 12 with attribute 1 and waiting time 2000 is ready for process in toolset 7.\n\n";
    EXPECT_EQ(dispatcher.report(), printout + printout);
}

// The wait is clock minus entry time: -20 - 40 = -60 for lot -5 and 0 for lot 6. Both count as
// recent, so attribute -3 before 4 keeps the order and the printout repeats.
TEST_F(DispatcherTest, NegativeNumbersAreWrittenWithTheirMinusSign) {
    dispatcher.updateClock(-20);
    fab.addLot(-5, -3, 40);
    fab.addLot(6, 4, -20);
    lot_queue queue = queueOf({lot(-5), lot(6)});
    ASSERT_EQ(sort(queue, 1, -2, -3), 2);
    const std::string printout =
        "\nPrintout of prio -3 list at -20.\n-5   -3\n6   4\n"
        "Lot -5 with attribute -3 and waiting time -60 is ready for process in toolset -2.\n\n";
    EXPECT_EQ(dispatcher.report(), printout + printout);
}

struct LotSpec {
    int32_t id;
    int32_t attribute;
    int32_t entry_time;
    // False puts the lot into the queue but not into the lot table, so the dispatcher has to fall
    // back on default data.
    bool in_table = true;
};

struct TypeOneCase {
    const char* name;
    int32_t clock;
    std::vector<LotSpec> lots;
    std::vector<int32_t> expected;
};

TEST_F(DispatcherTest, DispatchTypeOneOrders) {
    // The boundary rows depend on exact waits. At clock 2000, entry 1000 gives 1000 (recent) and
    // entry 999 gives 1001 (long), so lot 2 leads despite its higher attribute. In the wrap row
    // lot 1 has waited 5, while INT32_MIN + 5 - 10 wraps to 2147483643, which counts as long and
    // puts lot 2 first.
    const TypeOneCase cases[] = {
        {"equal attributes keep their order",
         0,
         {{5, 1, 0}, {3, 1, 0}, {4, 0, 0}, {1, 1, 0}},
         {4, 5, 3, 1}},
        {"a wait of 1000 is recent, 1001 is long", 2000, {{1, 0, 1000}, {2, 5, 999}}, {2, 1}},
        {"a negative wait is recent", 100, {{1, 0, 200}, {2, 9, -1000}, {3, 8, 101}}, {2, 1, 3}},
        {"without long waiters the attribute order stays",
         10,
         {{1, 3, 0}, {2, 1, 5}, {3, 2, 9}},
         {2, 3, 1}},
        {"negative attributes come before 0", 0, {{1, 0, 0}, {2, -1, 0}, {3, -7, 0}}, {3, 2, 1}},
        {"long waiters in attribute order, ties stable",
         5000,
         {{1, 2, 100}, {2, 1, 4900}, {3, 2, 200}, {4, 1, 300}, {5, 2, 4950}},
         {4, 1, 3, 2, 5}},
        {"an ordered queue comes back unchanged",
         3000,
         {{1, 0, 0}, {2, 1, 1}, {3, 0, 2500}},
         {1, 2, 3}},
        {"a missing lot has attribute 0 and has waited the whole clock",
         5000,
         {{1, -1, 4900}, {99, 0, 0, false}, {2, 1, 0}},
         {99, 2, 1}},
        {"the wait wraps as a 32-bit value",
         INT32_MIN + 5,
         {{1, 0, INT32_MIN}, {2, 1, 10}},
         {2, 1}},
    };
    for (const TypeOneCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the same lot ids, so entries of the previous case have to go before the
        // new ones are added.
        fab.lots.clear();
        dispatcher.updateClock(c.clock);
        lot_queue queue;
        for (const LotSpec& entry : c.lots) {
            if (entry.in_table)
                fab.addLot(entry.id, entry.attribute, entry.entry_time);
            queue.push_back(lot(entry.id));
        }
        EXPECT_EQ(sort(queue, 1), 2);
        EXPECT_EQ(ids(queue), c.expected);
    }
}

// The key is 1 for a lot without a next step, otherwise 2 plus the lots in all three queues of its
// next toolset. Toolset 1 holds 3 + 0 + 1 lots, so lot 1 gets 6; lot 3 gets 2 for the empty
// toolset 2. Lot 2 is at step 4 of a route of 5 and gets 1.
TEST_F(DispatcherTest, WorkedExampleOfDispatchTypeTwo) {
    registerAllQueues();
    fab.addRunSheet(10, {0, 1});
    fab.addRunSheet(20, {0, 2});
    fab.fill(1, 0, 3);
    fab.fill(1, 2, 1);
    fab.addLot(1, 0, 0, 5); // Y: next toolset 1, key 6
    fab.addLot(2, 0, 0, 5); // X: at its last step
    fab.addLot(3, 0, 0, 5); // Z: next toolset 2, key 2
    dispatcher.updateRunSheets(fab.sheets, fab.index);
    lot_queue queue = queueOf({lot(1, 10, 0), lot(2, 10, 4), lot(3, 20, 0)});

    EXPECT_EQ(sort(queue, 2), 3);
    EXPECT_EQ(ids(queue), (std::vector<int32_t>{2, 3, 1}));
}

// Lots 1 and 3 go to toolset 1, the very queue being sorted, with key 2 + 4 = 6 against 5 for
// toolset 2. If the sort took lots out of the queue while comparing, a count of 2 would give key 4
// and put them in front.
TEST_F(DispatcherTest, DispatchTypeTwoCountsTheQueueBeingSortedInFull) {
    registerAllQueues();
    fab.addRunSheet(10, {0, 1});
    fab.addRunSheet(20, {0, 2});
    fab.fill(2, 1, 3); // toolset 2: key 5
    dispatcher.updateRunSheets(fab.sheets, fab.index);
    for (int32_t id = 1; id <= 4; ++id)
        fab.addLot(id, 0, 0, 3);
    // The queue being sorted is slot 0 of toolset 1: with its 4 lots its key is 6.
    lot_queue& queue = fab.queues[1][0];
    // Assigns into the registered queue object, so the address known to the dispatcher stays the
    // same.
    queue = queueOf({lot(1, 10), lot(2, 20), lot(3, 10), lot(4, 20)});

    EXPECT_EQ(sort(queue, 2, 1), 3);
    EXPECT_EQ(ids(queue), (std::vector<int32_t>{2, 4, 1, 3}));
    EXPECT_EQ(queue.size(), 4u);
}

TEST_F(DispatcherTest, DispatchTypeTwoKeepsTheOrderOfEqualKeys) {
    registerAllQueues();
    fab.addRunSheet(10, {0, 1, 2});
    fab.addRunSheet(20, {0, 2, 1});
    fab.fill(1, 0, 1);
    dispatcher.updateRunSheets(fab.sheets, fab.index);
    for (int32_t id = 1; id <= 6; ++id)
        fab.addLot(id, 0, 0, 3);
    // Lots 1, 3 and 6 go to toolset 2 (key 2); 2 and 5 to toolset 1 (key 3); 4 is at its
    // last step (key 1); lot 9 is missing from the lot table (key 1).
    lot_queue queue = queueOf({lot(1, 20), lot(2, 10), lot(3, 10, 1), lot(9, 10), lot(4, 10, 2),
                               lot(5, 20, 1), lot(6, 20)});
    EXPECT_EQ(sort(queue, 2), 3);
    EXPECT_EQ(ids(queue), (std::vector<int32_t>{9, 4, 1, 3, 6, 2, 5}));
}

// With the copies, lot 1 has key 2 + 5 = 7 and lot 2 has key 2, so they swap. If the dispatcher
// read the caller's changed tables, both lots would go to toolset 2 with equal keys and the order
// would stay 1, 2.
TEST_F(DispatcherTest, RunSheetsAreCopiedWhenUpdated) {
    registerAllQueues();
    fab.addRunSheet(10, {0, 1});
    fab.addRunSheet(20, {0, 2});
    fab.fill(1, 0, 5);
    dispatcher.updateRunSheets(fab.sheets, fab.index);
    fab.addLot(1, 0, 0, 2);
    fab.addLot(2, 0, 0, 2);
    // Changes after the update are not seen: lot 1 still goes to toolset 1 and lot 2 to 2.
    fab.sheets[0].steps[1].toolset = 2;
    fab.index[20] = 0;
    lot_queue queue = queueOf({lot(1, 10), lot(2, 20)});
    ASSERT_EQ(sort(queue, 2), 3);
    EXPECT_EQ(ids(queue), (std::vector<int32_t>{2, 1}));
}

struct ResultCase {
    std::size_t lots;
    int32_t dispatch_type;
    int32_t expected;
    const char* report;
};

TEST_F(DispatcherTest, ResultCodesAndReportOfRequestsThatSortNothing) {
    // Queues of fewer than two lots return 1 before the dispatch type is looked at, so one lot
    // with type 9 leaves no message. From two lots on, an unknown type also returns 1 but is
    // reported.
    const ResultCase cases[] = {
        {0, 1, 1, ""},
        {1, 1, 1, ""},
        {1, 2, 1, ""},
        {1, 9, 1, ""},
        {2, 0, 1, "Dispatch type 0 is currently not available!\n"},
        {2, 3, 1, "Dispatch type 3 is currently not available!\n"},
        {3, -1, 1, "Dispatch type -1 is currently not available!\n"},
        {2, 9, 1, "Dispatch type 9 is currently not available!\n"},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lots << " lots, dispatch type " << c.dispatch_type);
        // A new dispatcher per case, because the report accumulates and is compared as a whole.
        Dispatcher fresh;
        // Lot 2 would move in front of lot 1 under either dispatch type.
        fab.addLot(1, 5, 0, 3);
        fab.addLot(2, 1, 0, 1);
        lot_queue queue;
        for (std::size_t i = 0; i < c.lots; ++i)
            queue.push_back(lot(static_cast<int32_t>(i + 1)));
        const std::vector<int32_t> before = ids(queue);
        EXPECT_EQ(fresh.sortQueue(0, c.dispatch_type, 0, queue, fab.lots), c.expected);
        EXPECT_EQ(ids(queue), before);
        EXPECT_EQ(fresh.report(), c.report);
    }
}

// One printout is a blank line, the heading, a line per lot, the ready line and a closing blank
// line. Five lots give 9 newlines, and the printouts before and after the sort give 18.
TEST_F(DispatcherTest, EachPrintoutHasTheQueueLengthPlusFourLines) {
    registerAllQueues();
    fab.addRunSheet(0, {0});
    dispatcher.updateRunSheets(fab.sheets, fab.index);
    lot_queue queue = queueOf({lot(1), lot(2), lot(3), lot(4), lot(5)});
    ASSERT_EQ(sort(queue, 2), 3);
    const std::string& report = dispatcher.report();
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 2 * (5 + 4));
    EXPECT_EQ(report.substr(report.size() - 2), "\n\n");
    EXPECT_EQ(report.front(), '\n');
}

TEST_F(DispatcherTest, StartsWithOneToolsetOfThreeEmptySlots) {
    ASSERT_EQ(dispatcher.queues().size(), 1u);
    for (const lot_queue* slot : dispatcher.queues()[0])
        EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(dispatcher.report(), "");
    EXPECT_STREQ(dispatcher.snapshot(), "");
}

// Shrinking to 3 drops the registrations of toolsets 3 to 7. Growing to 5 must bring toolsets 3
// and 4 back with null slots, not with their former queues.
TEST_F(DispatcherTest, InitMachinesKeepsTheRegistrationsOfRemainingToolsets) {
    registerAllQueues();
    dispatcher.initMachines(machine_table(3));
    ASSERT_EQ(dispatcher.queues().size(), 3u);
    dispatcher.initMachines(machine_table(5));
    ASSERT_EQ(dispatcher.queues().size(), 5u);
    for (std::size_t t = 0; t < 5; ++t) {
        for (std::size_t s = 0; s < 3; ++s) {
            SCOPED_TRACE(testing::Message() << "toolset " << t << " slot " << s);
            EXPECT_EQ(dispatcher.queues()[t][s], t < 3 ? &fab.queues[t][s] : nullptr);
        }
    }
    dispatcher.initMachines(machine_table{});
    EXPECT_TRUE(dispatcher.queues().empty());
}

// The pairs include the first index past each end, toolset 2 and slot 3. Toolset and slot are
// checked separately: as one flat index, {1, -1} would land on slot 2 of toolset 0.
TEST_F(DispatcherTest, RegistrationOutsideTheTableChangesNothing) {
    dispatcher.initMachines(machine_table(2));
    lot_queue queue;
    const std::initializer_list<std::pair<int32_t, int32_t>> outside = {
        {-1, 0}, {2, 0}, {INT32_MAX, 1}, {0, 3}, {1, -1}, {0, INT32_MIN}};
    for (auto [toolset, slot] : outside)
        dispatcher.registerQueue(queue, toolset, slot);
    ASSERT_EQ(dispatcher.queues().size(), 2u);
    for (const auto& slots : dispatcher.queues())
        for (const lot_queue* slot : slots)
            EXPECT_EQ(slot, nullptr);
    dispatcher.registerQueue(queue, 1, 2);
    // Registering a slot a second time replaces the earlier queue.
    dispatcher.registerQueue(fab.queues[0][0], 1, 2);
    EXPECT_EQ(dispatcher.queues()[1][2], &fab.queues[0][0]);
}

TEST_F(DispatcherTest, SnapshotsCopyTheReportWithoutClearingIt) {
    fab.addLot(1, 1, 0);
    fab.addLot(2, 0, 0);
    lot_queue queue = queueOf({lot(1), lot(2)});
    ASSERT_EQ(sort(queue, 4), 1);
    // Copied into a string, so that later snapshot calls cannot alter the text being compared.
    const std::string first = dispatcher.snapshot();
    EXPECT_EQ(first, "Dispatch type 4 is currently not available!\n");
    EXPECT_EQ(std::string(dispatcher.snapshot()), first);
    ASSERT_EQ(sort(queue, 1), 2);
    const std::string second = dispatcher.snapshot();
    EXPECT_EQ(second.substr(0, first.size()), first);
    EXPECT_GT(second.size(), first.size());
    EXPECT_EQ(second, dispatcher.report());
}

// Lots 7 and 8 are queued but not in the table. A lookup that inserted defaults for them would
// raise the table size from 2 to 4, which the size check catches.
TEST_F(DispatcherTest, TheCallersLotTableIsReadAndNeverChanged) {
    fab.addLot(1, 4, 0);
    fab.addLot(2, 3, 0);
    const lot_table before = fab.lots;
    lot_queue queue = queueOf({lot(1), lot(7), lot(2), lot(8)});
    ASSERT_EQ(sort(queue, 1), 2);
    ASSERT_EQ(fab.lots.size(), before.size());
    for (const auto& [id, data] : before) {
        ASSERT_EQ(fab.lots.count(id), 1u);
        EXPECT_EQ(std::memcmp(&fab.lots.at(id), &data, sizeof data), 0);
    }
}

TEST_F(DispatcherTest, EachRequestSeesOnlyItsOwnLotTable) {
    dispatcher.updateClock(100);
    fab.addLot(1, 1, 50);
    lot_queue queue = queueOf({lot(5), lot(1)});

    // Lot 5 is missing: attribute 0, and a default added now must not outlive the request.
    ASSERT_EQ(sort(queue, 1), 2);
    EXPECT_EQ(ids(queue), (std::vector<int32_t>{5, 1}));
    fab.addLot(5, 9, 60);
    ASSERT_EQ(sort(queue, 1), 2);
    EXPECT_EQ(ids(queue), (std::vector<int32_t>{1, 5}));

    // Nor does an entry of an earlier request survive into one whose table lacks it.
    fab.lots.erase(5);
    // The first request already printed lot 5 with attribute 0, so the searches below start at the
    // end of the earlier text and can match only the new printout.
    const std::size_t written = dispatcher.report().size();
    ASSERT_EQ(sort(queue, 1), 2);
    EXPECT_EQ(ids(queue), (std::vector<int32_t>{5, 1}));
    EXPECT_NE(dispatcher.report().find("\n5   0\n", written), std::string::npos);
    EXPECT_NE(dispatcher.report().find("Lot 5 with attribute 0 and waiting time 100 ", written),
              std::string::npos);
}

} // namespace
