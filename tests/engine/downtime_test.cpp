// Downtime calendars on their own: breakdown draws per toolset and planned maintenance
// entries with their events.
#include "models/demo/fab/downtime.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace corvex;

// Sets only the two means, in ticks, and leaves the rest of the spec as constructed. The case with
// both at 0 is the toolset that must not break down.
ToolsetSpec failing(Ticks between_failures, Ticks to_repair) {
    ToolsetSpec t;
    t.mean_time_between_failures = between_failures;
    t.mean_time_to_repair = to_repair;
    return t;
}

TEST(Breakdowns, EachToolsetDrawsFromItsOwnMeans) {
    struct Case {
        ToolsetSpec toolset;
        bool fails;
    };
    const std::vector<Case> cases = {
        {failing(0, 0), false},
        {failing(1000, 100), true},
        {failing(50000, 7000), true},
    };
    std::vector<ToolsetSpec> toolsets;
    for (const Case& c : cases)
        toolsets.push_back(c.toolset);
    const Breakdowns breakdowns(toolsets);
    for (int32_t t = 0; t < static_cast<int32_t>(cases.size()); ++t) {
        const Case& c = cases[static_cast<std::size_t>(t)];
        EXPECT_EQ(breakdowns.fails(t), c.fails) << t;
        if (!c.fails)
            continue;
        EventList events;
        // Fixed arguments make the draws repeatable, and the toolset index among them gives each
        // case different ones.
        RandomStream rng(11, 2, static_cast<uint64_t>(t));
        const Ticks now = 123456;
        constexpr int kDraws = 20000;
        double failure_sum = 0, repair_sum = 0;
        for (int k = 0; k < kDraws; ++k) {
            // The list is empty before each draw, so the event popped next must be the one just
            // scheduled, and its order must match the number returned.
            const EventNumber number = breakdowns.scheduleFailure(events, t, 3, now, rng);
            const Event e = events.pop();
            ASSERT_EQ(e.order, number);
            ASSERT_EQ(e.kind, EventKind::MachineFail);
            ASSERT_EQ(e.a, t);
            ASSERT_EQ(e.b, 3);
            ASSERT_GE(e.time, now);
            failure_sum += static_cast<double>(e.time - now);
            repair_sum += static_cast<double>(breakdowns.repairTime(t, rng));
        }
        // The tolerance is 3% of the mean: over 20000 draws a failure mean of 1000 must average
        // between 970 and 1030, and a repair mean of 7000 between 6790 and 7210.
        EXPECT_NEAR(failure_sum / kDraws, static_cast<double>(c.toolset.mean_time_between_failures),
                    0.03 * static_cast<double>(c.toolset.mean_time_between_failures))
            << t;
        EXPECT_NEAR(repair_sum / kDraws, static_cast<double>(c.toolset.mean_time_to_repair),
                    0.03 * static_cast<double>(c.toolset.mean_time_to_repair))
            << t;
    }
}

TEST(MaintenancePlan, EntriesFallDueAtTheirTimeOrNowAndAreTakenOnce) {
    struct Entry {
        int32_t toolset, machine;
        Ticks at;
        int32_t minutes;
        Ticks due; // at, or now when at has passed
    };
    const Ticks now = 1000;
    // Entry 1 was wanted at 200, which has passed by 1000, so it falls due at 1000 together with
    // entry 2. The tie goes to the one planned first, giving 1, 2, then 3 at 3000 and 0 at 5000.
    const std::vector<Entry> entries = {
        {0, 0, 5000, 30, 5000},
        {2, 1, 200, 45, now},
        {1, 4, now, 60, now},
        {0, 0, 3000, 15, 3000},
    };
    EventList events;
    MaintenancePlan plan;
    for (const Entry& e : entries)
        plan.plan(events, e.toolset, e.machine, e.at, now, e.minutes);
    EXPECT_EQ(plan.size(), entries.size());

    // By due time, then in the order planned.
    const std::vector<std::size_t> expected_order = {1, 2, 3, 0};
    for (std::size_t k : expected_order) {
        const Entry& want = entries[k];
        const Event e = events.pop();
        EXPECT_EQ(e.kind, EventKind::MaintenanceDue);
        EXPECT_EQ(e.time, want.due) << k;
        EXPECT_EQ(e.a, want.toolset) << k;
        EXPECT_EQ(e.b, want.machine) << k;
        // The event's order number is the key to its plan entry, from which the minutes come.
        // Taking removes the entry, so a second take with the same number finds nothing.
        EXPECT_EQ(plan.take(e.order), want.minutes) << k;
        EXPECT_EQ(plan.take(e.order), std::nullopt) << "taken twice: " << k;
    }
    EXPECT_EQ(plan.size(), 0u);
    EXPECT_EQ(plan.take(0), std::nullopt);
}

} // namespace
