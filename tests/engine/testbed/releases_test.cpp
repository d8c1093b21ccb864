// Release plans from orders, lot names and the allowance of lots entered by hand.
#include "models/smt2020/fab/releases.h"

#include "small_testbed.h"

#include <gtest/gtest.h>

namespace {

using namespace corvex;
using namespace corvex::testbed;

TEST(Releases, OrdersRepeatAtTheirInterval) {
    smt2020::Testbed model = oneGroupTestbed();
    smt2020::Order o = order(3, 60);
    // Due less start gives the allowance: 530 - 30 = 500 minutes.
    o.start = minutesToTicks(30);
    o.due = minutesToTicks(530);
    o.lots_per_release = 2;
    model.orders = {o, order(1, 10, 20)};
    std::vector<ReleasePlan> plans = planReleases(model);
    ASSERT_EQ(plans.size(), 2u);
    ReleasePlan& p = plans[0];
    EXPECT_EQ(p.allowance, minutesToTicks(500));
    EXPECT_EQ(p.nextTime(), minutesToTicks(30));
    EXPECT_EQ(p.lotName(1), "Lot_2");
    // Two releases done put the next at 30 + 2 x 60 = 150 minutes. They used four lot names, so
    // the next release begins with Lot_5.
    p.done = 2;
    EXPECT_EQ(p.nextTime(), minutesToTicks(150));
    EXPECT_EQ(p.lotName(0), "Lot_5");
    EXPECT_TRUE(p.more());
    p.done = 3;
    EXPECT_FALSE(p.more());

    // A match of part and priority wins, then the part's first order, then 3 x 100 = 300 minutes.
    // The first plan has no releases left by now, yet its allowance still counts.
    const struct {
        int32_t part, priority;
        Ticks expected;
    } cases[] = {{0, 10, minutesToTicks(500)},
                 {0, 20, minutesToTicks(1000)},
                 {0, 30, minutesToTicks(500)},  // the part's first order
                 {5, 10, minutesToTicks(300)}}; // no order: three raw process times
    for (const auto& c : cases)
        EXPECT_EQ(allowanceFor(plans, c.part, c.priority, 100.0), c.expected)
            << c.part << " " << c.priority;
}

} // namespace
