/*
 * Tests the sorting code beneath the dispatcher directly: the next-queue key, the per-request view
 * of the lot table and the in-place stable sort. Lookups ties the lot table, run sheets, index,
 * queue table and clock together by pointer, so the tests keep those objects alive and can change
 * them between calls. The key is checked against fixed values, and complete sorts are compared
 * with std::stable_sort on random queues. Because the key counts queue lengths, including that of
 * the queue being sorted, the sort must not shorten a queue while it compares.
 */
#include "fab.h"
#include "ordering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using tesmarin::Lookups;

namespace {

// The table holds pointers into the fab, so the fab must outlive it and its vector of queues must
// not be resized. Changes to a queue's length are seen at once.
tesmarin::queue_table registeredQueues(const TestFab& fab) {
    tesmarin::queue_table table;
    for (const auto& slots : fab.queues)
        table.push_back({&slots[0], &slots[1], &slots[2]});
    return table;
}

struct KeyCase {
    const char* name;
    lot_type lot;
    int64_t expected;
};

// Keys of dispatch type 2, including lots for which the engine broke a guarantee: the order
// stays defined and nothing outside the plug-in's tables is read.
TEST(NextQueueLoad, KeysOfLotsWithAndWithoutANextToolset) {
    // Toolset 1 holds 3 + 0 + 1 lots, which gives key 2 + 4 = 6. Toolset 3 holds 2 lots in slot 1,
    // which gives 4 even though its slot 0 is null. Toolsets 9 and -1 lie outside the table of 4
    // and count as empty, so their key is 2. A next step that cannot be read gives 1.
    TestFab fab(4);
    fab.addRunSheet(10, {0, 1, 2, 3, 9, -1});
    fab.addRunSheet(20, {2, 2});
    fab.fill(1, 0, 3);
    fab.fill(1, 2, 1);
    fab.fill(3, 1, 2);
    fab.addLot(1, 0, 0, 6);
    // The route is longer than a run sheet, so for steps 698 and 699 the end of the step array
    // decides and not the end of the route. Step 699 was never filled in and names toolset 0,
    // which is empty, hence key 2.
    fab.addLot(2, 0, 0, 1000);
    fab.addLot(3, 0, 0, 3);
    fab.index[30] = 2;  // beyond the run sheets
    fab.index[40] = -1; // before them
    tesmarin::queue_table queues = registeredQueues(fab);
    queues[3][0] = nullptr; // never registered
    const Lookups lookups{&fab.lots, &fab.sheets, &fab.index, &queues, 0};

    const KeyCase cases[] = {
        {"next toolset with queues of 3, 0 and 1 lots", lot(1, 10, 0), 6},
        {"next toolset with three empty queues", lot(1, 10, 1), 2},
        {"at the last step of its route", lot(1, 10, 5), 1},
        {"beyond the last step of its route", lot(1, 10, 70), 1},
        {"missing from the lot table", lot(77, 10, 0), 1},
        {"run sheet missing from the index reads position 0", lot(1, 55, 0), 6},
        {"unregistered slot counts as empty", lot(1, 10, 2), 4},
        {"next toolset beyond the queue table", lot(1, 10, 3), 2},
        {"next toolset below the queue table", lot(1, 10, 4), 2},
        {"run sheet position beyond the run sheets", lot(1, 30, 0), 1},
        {"negative run sheet position", lot(1, 40, 0), 1},
        {"next step 699 is the last one there is", lot(2, 20, 698), 2},
        {"next step beyond 699", lot(2, 20, 699), 1},
        {"step far beyond the run sheet", lot(2, 20, INT32_MAX), 1},
        {"negative next step", lot(3, 10, -7), 1},
        {"step -1 waits before step 0", lot(3, 10, -1), 2},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lookups.nextQueueLoad(c.lot), c.expected);
    }
    EXPECT_EQ(fab.index.count(55), 0u) << "a lookup must not change the index";
}

// The run sheet still names a next toolset, so the key is 2 and not 1, even though the table has
// no entry for it.
TEST(NextQueueLoad, AnEmptyQueueTableCountsEveryToolsetAsEmpty) {
    TestFab fab(2);
    fab.addRunSheet(10, {0, 1});
    fab.addLot(1, 0, 0, 2);
    const tesmarin::queue_table none;
    const Lookups lookups{&fab.lots, &fab.sheets, &fab.index, &none, 0};
    EXPECT_EQ(lookups.nextQueueLoad(lot(1, 10, 0)), 2);
}

// The route of 5 steps would allow a next step, but position 0, used for a number missing from the
// index, does not exist either.
TEST(NextQueueLoad, NoRunSheetsMeansNoNextStep) {
    TestFab fab(2);
    fab.addLot(1, 0, 0, 5);
    const tesmarin::queue_table queues = registeredQueues(fab);
    const Lookups lookups{&fab.lots, &fab.sheets, &fab.index, &queues, 0};
    EXPECT_EQ(lookups.nextQueueLoad(lot(1, 10, 0)), 1);
}

// The in-place merge against std::stable_sort on random queues with many equal keys: same
// order, and every record keeps its node.
class SortAgainstReference : public ::testing::TestWithParam<int> {};

TEST_P(SortAgainstReference, GivesTheStableOrderAndRelinksNodes) {
    const int dispatch_type = GetParam();
    // The fixed seed makes a failing round repeat in the same build, and the two dispatch types
    // get different data.
    std::mt19937 random(20261215u + static_cast<unsigned>(dispatch_type));
    TestFab fab(6);
    for (int32_t sheet = 0; sheet < 5; ++sheet) {
        std::uniform_int_distribution<int32_t> toolset(0, 5);
        fab.addRunSheet(sheet, {toolset(random), toolset(random), toolset(random), toolset(random),
                                toolset(random)});
    }
    // Toolsets 1 to 5 get 2, 4, 1, 3 and 0 lots, so their keys 4, 6, 3, 5 and 2 all differ.
    // Toolset 0 gets none here; its key follows the length of the queue being sorted.
    for (int32_t t = 0; t < 6; ++t)
        fab.fill(t, t % 3, static_cast<std::size_t>(t) * 2 % 5);
    const tesmarin::queue_table queues = registeredQueues(fab);

    for (int round = 0; round < 400; ++round) {
        // Queue lengths run from 0 to 69 and repeat, so empty and single-lot queues are covered
        // too.
        const std::size_t n = static_cast<std::size_t>(round % 70);
        fab.lots.clear();
        // The queue being sorted is toolset 0, slot 0, so its own length counts too.
        lot_queue& queue = fab.queues[0][0];
        queue.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const auto id = static_cast<int32_t>(i);
            // About one lot in eight is left out of the table and takes the default data.
            // Attributes run from -1 to 2 and entry times from 0 to 2999, so at clock 2000 waits
            // lie between -999 and 2000, on both sides of the 1000 limit.
            if (random() % 8 != 0)
                fab.addLot(id, static_cast<int32_t>(random() % 4) - 1,
                           static_cast<int32_t>(random() % 3000),
                           static_cast<int32_t>(random() % 6));
            // Run sheet number 5 has no index entry and falls back to position 0. The id equals
            // the position in the queue, which the node check at the end relies on.
            queue.push_back(
                lot(id, static_cast<int32_t>(random() % 6), static_cast<int32_t>(random() % 5)));
        }
        // Every other round reads the lot table through a request's view, as a request does.
        tesmarin::LotView view;
        view.build(queue, fab.lots);
        const Lookups lookups{&fab.lots, &fab.sheets, &fab.index,
                              &queues,   2000,        round % 2 == 0 ? nullptr : &view};

        // The reference order and the node addresses have to be taken before the sort changes the
        // queue.
        std::vector<lot_type> expected(queue.begin(), queue.end());
        std::vector<const lot_type*> nodes;
        for (const lot_type& x : queue)
            nodes.push_back(&x);
        // Two stable passes: the second, on recent, is the main order, and the first, on
        // attribute, decides among lots that are equal in it.
        if (dispatch_type == 1) {
            std::stable_sort(expected.begin(), expected.end(), [&](auto& x, auto& y) {
                return lookups.attribute(x) < lookups.attribute(y);
            });
            std::stable_sort(expected.begin(), expected.end(), [&](auto& x, auto& y) {
                return lookups.recent(x) < lookups.recent(y);
            });
            tesmarin::sortDispatchType1(queue, lookups);
        } else {
            // Sorts the copy, so the registered queue keeps its n lots and the keys of lots bound
            // for toolset 0 stay the same throughout.
            std::stable_sort(expected.begin(), expected.end(), [&](auto& x, auto& y) {
                return lookups.nextQueueLoad(x) < lookups.nextQueueLoad(y);
            });
            tesmarin::sortDispatchType2(queue, lookups);
        }

        ASSERT_EQ(queue.size(), n);
        std::vector<int32_t> expected_ids;
        for (const lot_type& x : expected)
            expected_ids.push_back(x.lot_id);
        ASSERT_EQ(ids(queue), expected_ids) << "round " << round;
        for (const lot_type& x : queue) {
            // Ids are the original positions, so each record must still sit in its own node.
            ASSERT_EQ(&x, nodes[static_cast<std::size_t>(x.lot_id)]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DispatchTypes, SortAgainstReference, ::testing::Values(1, 2));

TEST(LotView, FindsEveryLotOfTheQueueAndDefaultsForMissingOnes) {
    lot_table lots;
    for (int32_t id : {INT32_MIN, -3, 0, 7, 42, 1 << 20, INT32_MAX}) {
        lot_data data;
        // Halving first keeps the sum within range even for INT32_MAX.
        data.attribute = id / 2 + 1;
        lots[id] = data;
    }
    lot_queue queue;
    // Ids 7 and 5 occur twice, and 5, 64 and 128 are not in the table. The extreme values check
    // that negative and very large ids are found as well.
    for (int32_t id : {INT32_MIN, 7, -3, 7, 5, INT32_MAX, 0, 1 << 20, 5, 64, 128})
        queue.push_back(lot(id));
    // Many ids that share low bits, so that probes have to walk.
    for (int32_t id = 1024; id < 1024 * 40; id += 1024)
        queue.push_back(lot(id));

    tesmarin::LotView view;
    // The view is built twice, from 50 lots and then from 49, to show that it can be reused for a
    // new request.
    for (int request = 0; request < 2; ++request) {
        view.build(queue, lots);
        for (const lot_type& x : queue) {
            const auto found = lots.find(x.lot_id);
            const lot_data& expected = found == lots.end() ? tesmarin::default_lot : found->second;
            // Compares addresses and not contents: the view must refer to the caller's entry or to
            // the shared default, never to a copy.
            EXPECT_EQ(&view.find(x.lot_id), &expected) << x.lot_id;
        }
        // A lot outside the queue is still read from the table.
        EXPECT_EQ(&view.find(42), &lots.at(42));
        EXPECT_EQ(&view.find(99), &tesmarin::default_lot);
        queue.pop_back();
    }
    EXPECT_EQ(lots.size(), 7u);
    view.clear();
    // Lot 7 is still in the table, so getting the default shows that clear() dropped the link to
    // the table as well as the queue's entries.
    EXPECT_EQ(&view.find(7), &tesmarin::default_lot) << "no reference kept after the request";
}

// Every comparison sees the queue at full length, also while runs are being merged.
TEST(StableSortInPlace, TheQueueKeepsItsLengthAtEveryComparison) {
    // Ids run from 37 down to 1, the exact reverse of the wanted order, so lots have to move. As
    // 37 is no power of two, runs of doubling length do not come out even.
    lot_queue queue;
    for (int32_t id = 0; id < 37; ++id)
        queue.push_back(lot(37 - id));
    std::size_t comparisons = 0;
    // The comparison reads the size of the queue under sort, just as the dispatch type 2 key can.
    // Moving runs to a temporary list would make it drop below 37 here.
    tesmarin::stableSortInPlace(queue, [&](const lot_type& x, const lot_type& y) {
        ++comparisons;
        EXPECT_EQ(queue.size(), 37u);
        return x.lot_id < y.lot_id;
    });
    // Without a single comparison the length check inside the lambda would never have run.
    EXPECT_GT(comparisons, 0u);
    EXPECT_TRUE(std::is_sorted(queue.begin(), queue.end(),
                               [](auto& x, auto& y) { return x.lot_id < y.lot_id; }));
}

} // namespace
