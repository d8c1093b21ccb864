// Release rules on their own: when each release falls due, and the order in which starts
// held back by the WIP limit enter.
#include "models/demo/fab/events.h"
#include "models/demo/fab/releases.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace corvex;

ReleaseRule rule(Ticks first, Ticks interval, int32_t lots) {
    ReleaseRule r;
    r.first_start = first;
    r.interval = interval;
    r.lots = lots;
    return r;
}

TEST(Releases, EachReleaseSchedulesTheNextUntilTheCountOrTheEnd) {
    struct Case {
        ReleaseRule rule;
        Ticks end;
        std::vector<Ticks> next; // after each release in turn; kNever ends the rule
    };
    const std::vector<Case> cases = {
        {rule(0, 10, 3), 1000, {10, 20, kNever}},
        {rule(5, 10, 0), 40, {15, 25, 35, kNever}}, // no count: until the end
        {rule(5, 10, 0), 35, {15, 25, kNever}},     // a release at the end is not made
        {rule(7, 0, 1), 1000, {kNever}},
    };
    for (const Case& c : cases) {
        Releases releases({c.rule});
        std::vector<Ticks> next;
        for (std::size_t k = 0; k < c.next.size(); ++k)
            next.push_back(releases.fallDue(0, 0, c.end).next);
        EXPECT_EQ(next, c.next) << "first " << c.rule.first_start << " interval " << c.rule.interval
                                << " lots " << c.rule.lots << " end " << c.end;
    }
}

TEST(Releases, TheWipLimitHoldsStartsBackAndOnlyThen) {
    Releases releases({rule(0, 10, 0)});
    releases.setWipLimit(2);
    EXPECT_TRUE(releases.fallDue(0, 1, 1000).enters);
    EXPECT_FALSE(releases.fallDue(0, 2, 1000).enters);
    EXPECT_FALSE(releases.fallDue(0, 3, 1000).enters);
    EXPECT_EQ(releases.heldCount(), 2);
    EXPECT_FALSE(releases.heldMayEnter(2));
    ASSERT_TRUE(releases.heldMayEnter(1));
    EXPECT_EQ(releases.takeOldestHeld(), 0);
    EXPECT_EQ(releases.heldCount(), 1);
    releases.dropHeld();
    EXPECT_EQ(releases.heldCount(), 0);
    EXPECT_FALSE(releases.heldMayEnter(0));

    const NewLot lot = releases.lotOf(0, 1234);
    EXPECT_EQ(lot.start, 1234);
    EXPECT_EQ(lot.wafers, 25);
}

// Held starts must enter in the order the event list made them fall due: by time, then by
// the order the events were scheduled, which depends on when each rule's previous release
// fell due. Every start is held here, then all are let in.
TEST(Releases, HeldStartsEnterInTheOrderTheEventListReleasedThem) {
    const std::vector<std::vector<ReleaseRule>> rule_sets = {
        {rule(0, 10, 0), rule(0, 5, 0)},                  // ties at every tenth tick
        {rule(0, 10, 0), rule(10, 10, 0)},                // same time, other release numbers
        {rule(3, 7, 0), rule(0, 7, 4), rule(3, 7, 0)},    // ties from the first release on
        {rule(20, 1, 5), rule(0, 30, 0), rule(20, 3, 0)}, // a rule that ends
    };
    const Ticks end = 60;
    for (const auto& rules : rule_sets) {
        Releases releases(rules);
        releases.setWipLimit(0);
        EventList events;
        for (int32_t r = 0; r < releases.ruleCount(); ++r)
            events.push(rules[static_cast<std::size_t>(r)].first_start, EventKind::Release, r, 0);
        std::vector<int32_t> due_order;
        while (!events.empty()) {
            const Event e = events.pop();
            due_order.push_back(e.a);
            const Releases::Due due = releases.fallDue(e.a, 0, end);
            ASSERT_FALSE(due.enters);
            if (due.next != kNever)
                events.push(due.next, EventKind::Release, e.a, 0);
        }
        ASSERT_EQ(releases.heldCount(), static_cast<int64_t>(due_order.size()));
        releases.setWipLimit(1);
        std::vector<int32_t> entry_order;
        while (releases.heldMayEnter(0))
            entry_order.push_back(releases.takeOldestHeld());
        EXPECT_EQ(entry_order, due_order)
            << "rule set of " << rules.size() << " starting at " << rules[0].first_start;
    }
}

} // namespace
