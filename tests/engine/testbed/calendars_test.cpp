// Calendars per tool group from the attachments, and their first occurrences on each tool.
#include "models/smt2020/fab/calendars.h"

#include "small_testbed.h"

#include <gtest/gtest.h>

namespace {

using namespace corvex;
using namespace corvex::testbed;

// Checks how planCalendars turns a model's attachments into plans per tool group, and how
// startClock places the first occurrence of a plan on each tool. Both tests share this model: the
// breakdown is attached to groups 0 and 1, the two maintenance calendars to group 1 alone. The
// tests find plans by position, group first and then order of attachment, so reordering the
// attachments here breaks their indexes.
smt2020::Testbed calendarTestbed() {
    smt2020::Testbed model = oneGroupTestbed();
    model.tool_groups.push_back(toolGroup("Litho", 2, "Litho"));
    model.down_calendars.push_back(
        {"BREAK",
         {smt2020::TimeSpec::Kind::Exponential, minutesToTicks(10080), 0},
         constantMinutes(60)});
    smt2020::PmCalendar by_time{"PM_MN", false, minutesToTicks(43200), 0, constantMinutes(240)};
    smt2020::PmCalendar by_wafers{"PM_WK", true, 0, 5000, constantMinutes(120)};
    model.pm_calendars = {by_time, by_wafers};
    using Calendar = smt2020::Attachment::Calendar;
    model.attachments = {
        attachment(Calendar::Down, 0, {0, 1},
                   {smt2020::TimeSpec::Kind::Exponential, minutesToTicks(10080), 0}),
        attachment(Calendar::Pm, 0, {1}, constantMinutes(40000)),
        attachment(Calendar::Pm, 1, {1}, {}, 5000)};
    return model;
}

TEST(Calendars, AttachmentsApplyToTheirGroups) {
    const auto plans = planCalendars(calendarTestbed(), true);
    ASSERT_EQ(plans.size(), 2u);
    ASSERT_EQ(plans[0].size(), 1u);
    EXPECT_EQ(plans[0][0].kind, CalendarPlan::Kind::Breakdown);
    ASSERT_EQ(plans[1].size(), 3u);
    EXPECT_EQ(plans[1][1].kind, CalendarPlan::Kind::MaintenanceByTime);
    // The interval comes from the calendar itself (43200 minutes), not from the attachment, whose
    // 40000 minutes set the first occurrence.
    EXPECT_EQ(plans[1][1].interval, minutesToTicks(43200));
    EXPECT_TRUE(plans[1][1].maintenance());
    EXPECT_EQ(plans[1][2].kind, CalendarPlan::Kind::MaintenanceByWafers);
    EXPECT_EQ(plans[1][2].first_wafers, 5000);
}

TEST(Calendars, FirstOccurrencesAreStaggeredOverTheTools) {
    const auto plans = planCalendars(calendarTestbed(), true);
    RandomStream rng(1);
    // A start other than zero shows that the first due time is counted from now.
    const Ticks now = minutesToTicks(100);
    const struct {
        int32_t k, n;
        Ticks due;
        // Tool k of n starts at (k + 1) / n of the attachment's first value. For k = 0 of 2 that
        // is 20000 of 40000 minutes and 2500 of 5000 wafers; for k = 0 of 4 it is 10000 and 1250.
        int64_t wafers;
    } cases[] = {{0, 2, now + minutesToTicks(20000), 2500},
                 {1, 2, now + minutesToTicks(40000), 5000},
                 {0, 4, now + minutesToTicks(10000), 1250}};
    for (const auto& c : cases) {
        EXPECT_EQ(startClock(plans[1][1], 1, c.k, c.n, now, rng).next_due, c.due) << c.k;
        const CalendarClock wafers = startClock(plans[1][2], 2, c.k, c.n, now, rng);
        EXPECT_EQ(wafers.wafers_left, c.wafers) << c.k;
        // A calendar counted in wafers has no due time, so its clock must stay at kNever.
        EXPECT_EQ(wafers.next_due, kNever);
        EXPECT_EQ(wafers.plan, 2);
    }
    // Breakdowns draw their first occurrence per tool.
    double sum = 0;
    for (int i = 0; i < 2000; ++i)
        sum += static_cast<double>(startClock(plans[0][0], 0, 0, 1, 0, rng).next_due);
    // With now at 0, next_due is the drawn interval itself. The mean of 2000 exponential draws
    // scatters by about 2.2 percent (1 / sqrt(2000)), so 8 percent leaves ample room, and the
    // fixed seed repeats the result.
    EXPECT_NEAR(sum / 2000 / minutesToTicks(10080), 1.0, 0.08);
}

} // namespace
