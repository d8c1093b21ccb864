// The event heap against a plain sorted reference, with many events at the same tick.
#include "event_list.h"
#include "random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace corvex;

TEST(EventList, PopsInTimeThenSchedulingOrderLikeASortedList) {
    RandomStream rng(7);
    EventList heap;
    std::vector<Event> reference; // kept sorted by (time, order)
    uint64_t order = 0;
    for (int round = 0; round < 20000; ++round) {
        if (reference.empty() || rng.uniform() < 0.55) {
            const Ticks time = static_cast<Ticks>(rng.next() % 50); // many ties
            const auto tag = static_cast<uint16_t>(round);
            heap.push(time, EventKind::Release, tag, 0, 0);
            const Event e{time, order++, EventKind::Release, tag, 0, 0};
            reference.insert(
                std::upper_bound(reference.begin(), reference.end(), e,
                                 [](const Event& a, const Event& b) { return a.before(b); }),
                e);
        } else {
            ASSERT_EQ(heap.nextTime(), reference.front().time);
            const Event got = heap.pop();
            EXPECT_EQ(got.time, reference.front().time);
            EXPECT_EQ(got.a, reference.front().a);
            reference.erase(reference.begin());
        }
        ASSERT_EQ(heap.size(), reference.size());
    }
}

TEST(Distributions, MeansAndBounds) {
    RandomStream rng(3);
    const Distribution exp = Distribution::exponential(1000);
    const Distribution uni = Distribution::uniform(100, 300);
    double sum_exp = 0, sum_uni = 0;
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        const Ticks u = uni.sample(rng);
        ASSERT_GE(u, 100);
        ASSERT_LE(u, 300);
        sum_uni += static_cast<double>(u);
        const Ticks e = exp.sample(rng);
        ASSERT_GE(e, 0);
        sum_exp += static_cast<double>(e);
    }
    EXPECT_NEAR(sum_exp / n, 1000, 15);
    EXPECT_NEAR(sum_uni / n, 200, 1);
    EXPECT_EQ(Distribution::constant(42).sample(rng), 42);
}

} // namespace
