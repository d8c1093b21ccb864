// The three-slot queue of a tool group.
#include "models/smt2020/fab/tool_group.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace corvex;
using namespace corvex::testbed;

QueuedLot entry(int32_t lot, Ticks arrived) {
    QueuedLot q;
    q.lot = lot;
    q.arrived = arrived;
    return q;
}

std::vector<int32_t> lotsIn(const GroupQueue& q, int slot) {
    std::vector<int32_t> lots;
    for (const QueuedLot& e : q.slot(slot))
        lots.push_back(e.lot);
    return lots;
}

TEST(GroupQueue, PrioritiesMapOntoSlots) {
    EXPECT_EQ(slotOf(30), 0);
    EXPECT_EQ(slotOf(20), 1);
    EXPECT_EQ(slotOf(10), 2);
}

TEST(GroupQueue, KeepsArrivalOrderThroughMovesAndRemovals) {
    GroupQueue q;
    q.add(entry(1, 10), 2);
    q.add(entry(2, 20), 2);
    q.add(entry(3, 30), 2);
    q.add(entry(4, 25), 1);
    EXPECT_EQ(q.size(), 4);
    // Lot 2 becomes hot: it goes ahead of lot 4, which arrived later.
    EXPECT_TRUE(q.move(2, 1));
    EXPECT_EQ(lotsIn(q, 1), (std::vector<int32_t>{2, 4}));
    EXPECT_EQ(lotsIn(q, 2), (std::vector<int32_t>{1, 3}));
    // And back to regular, between 1 and 3.
    EXPECT_TRUE(q.move(2, 2));
    EXPECT_EQ(lotsIn(q, 2), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(q.remove(1));
    EXPECT_FALSE(q.remove(1));
    EXPECT_FALSE(q.move(99, 0));
    EXPECT_EQ(q.size(), 3);
    EXPECT_EQ(lotsIn(q, 2), (std::vector<int32_t>{2, 3}));
}

TEST(GroupQueue, ForgetsDedicationsToAToolThatLeft) {
    GroupQueue q;
    QueuedLot a = entry(1, 0), b = entry(2, 0);
    a.dedicated_tool = 5;
    b.dedicated_tool = 6;
    q.add(a, 2);
    q.add(b, 2);
    q.releaseDedication(5);
    EXPECT_EQ(q.slot(2)[0].dedicated_tool, -1);
    EXPECT_EQ(q.slot(2)[1].dedicated_tool, 6);
    EXPECT_EQ(q.dedicated(), 1);
}

// A lot known by its slot and arrival is found among the lots that arrived with it; the counts
// of lots needing a setup or a tool follow every change.
TEST(GroupQueue, RemovesALotByItsSlotAndArrival) {
    GroupQueue q;
    QueuedLot a = entry(1, 10), b = entry(2, 10), c = entry(3, 10), d = entry(4, 20);
    b.setup = 0;
    c.dedicated_tool = 7;
    for (const QueuedLot& e : {a, b, c, d})
        q.add(e, 2);
    EXPECT_EQ(q.withSetup(), 1);
    EXPECT_EQ(q.dedicated(), 1);
    EXPECT_FALSE(q.remove(3, 1, 10)) << "another slot";
    EXPECT_FALSE(q.remove(3, 2, 20)) << "another arrival";
    EXPECT_TRUE(q.remove(3, 2, 10));
    EXPECT_TRUE(q.remove(2, 2, 10));
    EXPECT_EQ(lotsIn(q, 2), (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(q.withSetup(), 0);
    EXPECT_EQ(q.dedicated(), 0);
    EXPECT_TRUE(q.move(4, 0));
    EXPECT_TRUE(q.remove(4, 0, 20));
    EXPECT_EQ(q.size(), 1);
}

} // namespace
