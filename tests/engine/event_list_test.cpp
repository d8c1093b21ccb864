// The event heap against a plain sorted reference, with many events at the same tick.
#include "kernel/event_list.h"
#include "kernel/random.h"
#include "models/demo/fab/events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using namespace corvex;

// Events due soon and far ahead are kept apart: ties across the two, and events due just
// either side of the split, still come in (time, scheduling) order.
TEST(EventList, PopsInTimeThenSchedulingOrderLikeASortedList) {
    RandomStream rng(7);
    EventList heap;
    std::vector<Event> reference; // kept sorted by (time, order)
    Ticks now = 0;
    for (int round = 0; round < 40000; ++round) {
        // An empty list forces a push, since there is nothing to pop. Otherwise about 55% of
        // rounds push and 45% pop, so the backlog grows by about 0.1 events a round, to around
        // 4000 by the end.
        if (reference.empty() || rng.uniform() < 0.55) {
            // Adding the 0 to 49 drawn on the next line puts a far event kFarAhead - 25 to
            // kFarAhead + 24 ticks ahead, so on both sides of the split.
            const Ticks ahead = rng.uniform() < 0.3 ? EventList::kFarAhead - 25 : 0;
            const Ticks time = now + ahead + static_cast<Ticks>(rng.next() % 50); // many ties
            const auto tag = static_cast<uint16_t>(round);
            // The reference copy takes the number the heap assigned, so ties in both are settled
            // by the same value.
            const EventNumber number = heap.push(time, EventKind::Release, tag, 0);
            const Event e{time, number, EventKind::Release, tag, 0};
            reference.insert(
                std::upper_bound(reference.begin(), reference.end(), e,
                                 [](const Event& a, const Event& b) { return a.before(b); }),
                e);
        } else {
            ASSERT_EQ(heap.nextTime(), reference.front().time);
            const Event got = heap.pop();
            EXPECT_EQ(got.time, reference.front().time);
            EXPECT_EQ(got.a, reference.front().a);
            EXPECT_EQ(got.order, reference.front().order);
            // Moving the clock to the popped event keeps later pushes from falling before what has
            // already come out.
            now = got.time;
            reference.erase(reference.begin());
        }
        ASSERT_EQ(heap.size(), reference.size());
    }
}

TEST(EventList, NumbersEveryEventOnceAndRefusesSubjectsItCannotHold) {
    EventList heap;
    const EventNumber first = heap.push(5, EventKind::ProcessDone, 0, 0);
    EXPECT_NE(first, 0u) << "0 stands for no event";
    EXPECT_EQ(heap.push(5, EventKind::ProcessDone, kMaxEventSubject, kMaxEventSubject), first + 1);
    for (const auto& [a, b] :
         {std::pair{-1, 0}, std::pair{0, -1}, std::pair{kMaxEventSubject + 1, 0},
          std::pair{0, kMaxEventSubject + 1}})
        EXPECT_THROW(heap.push(5, EventKind::MachineUp, a, b), std::out_of_range) << a << " " << b;
    // The four refused pushes must leave nothing behind.
    EXPECT_EQ(heap.size(), 2u);
    EXPECT_EQ(heap.pop().order, first);
    const Event last = heap.pop();
    EXPECT_EQ(last.a, kMaxEventSubject);
    EXPECT_EQ(last.b, kMaxEventSubject);
}

TEST(Distributions, RoundToTicksRoundsAsLlround) {
    // Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. 0.49999999999999994 is the
    // double just below 0.5: adding 0.5 and truncating would give 1, where llround gives 0.
    for (const double x :
         {0.0, 0.5, 1.5, 2.5, 0.49999999999999994, 0.5000000000000001, 7.4999999, 1e15 + 0.5,
          4503599627370495.5, 9007199254740993.0, 0x1.0p61, -0.5, -2.5, -3.7})
        EXPECT_EQ(roundToTicks(x), std::llround(x)) << x;
    RandomStream rng(5);
    for (int i = 0; i < 100000; ++i) {
        const double x = rng.uniform() * 1e7;
        ASSERT_EQ(roundToTicks(x), std::llround(x)) << x;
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
    // An exponential's standard deviation equals its mean, so the average of 200000 draws has a
    // standard error near 1000 / 447 = 2.2 ticks, and 15 leaves ample room. For the uniform it is
    // about 58 / 447 = 0.13, against a tolerance of 1.
    EXPECT_NEAR(sum_exp / n, 1000, 15);
    EXPECT_NEAR(sum_uni / n, 200, 1);
    EXPECT_EQ(Distribution::constant(42).sample(rng), 42);
}

} // namespace
