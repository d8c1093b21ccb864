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
}

} // namespace
