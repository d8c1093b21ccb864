// Dispatch decisions handed to the caller: the group's own choice reproduces the run without
// hand-off, another choice is applied as made, and a snapshot continues exactly as the run did.
#include "models/smt2020/fab/testbed_fab.h"
#include "published_data.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

namespace {

using namespace corvex;
using namespace corvex::testbed;

// Every lot's state, step, group and finish, and every group's times: two runs that agree here
// did the same thing.
std::string fingerprint(const TestbedFab& fab) {
    std::ostringstream out;
    out << fab.now() << ' ' << fab.released() << ' ' << fab.finished() << '\n';
    // Lot numbers start at 1, group indexes below at 0.
    for (int32_t n = 1; n <= fab.lotCount(); ++n) {
        const LotInfo lot = fab.lot(n);
        out << n << ' ' << static_cast<int>(lot.state) << ' ' << lot.step << ' ' << lot.group << ' '
            << lot.finish << '\n';
    }
    for (int32_t g = 0; g < fab.groupCount(); ++g) {
        const ToolTimes t = fab.groupTimes(g);
        out << g << ' ' << t.busy << ' ' << t.setup << ' ' << t.down << ' ' << t.maintenance << ' '
            << fab.waiting(g) << '\n';
    }
    return out.str();
}

// Runs to `until`, deciding every decision with `choose(decision)`; returns the decisions made.
template <class Choose> int64_t runDeciding(TestbedFab& fab, Ticks until, Choose choose) {
    int64_t decisions = 0;
    // runUntil can return early with a decision waiting, and one decision may follow another at
    // the same time. Decisions are therefore taken before the clock is looked at, and the loop
    // ends only with `until` reached and nothing left to decide.
    for (;;) {
        if (const Decision* d = fab.decision()) {
            EXPECT_TRUE(fab.decide(choose(*d)));
            ++decisions;
            continue;
        }
        if (fab.now() >= until)
            return decisions;
        fab.runUntil(until);
    }
}

std::vector<bool> everyGroup(const TestbedFab& fab) {
    return std::vector<bool>(static_cast<std::size_t>(fab.groupCount()), true);
}

class Decisions : public testing::TestWithParam<const char*> {};

TEST_P(Decisions, TheGroupsOwnChoiceReproducesTheRunWithoutHandOff) {
    READ_PUBLISHED_OR_SKIP(model, GetParam());
    const Ticks until = minutesToTicks(10 * 1440);
    for (const auto ranking : {Settings::Ranking::AsToolFile, Settings::Ranking::CriticalRatio}) {
        Settings settings;
        settings.ranking = ranking;
        TestbedFab plain(*model, settings);
        plain.runUntil(until);

        TestbedFab deciding(*model, settings);
        deciding.handDecisions(everyGroup(deciding), true);
        // Index 0 is the group's own choice, so answering 0 throughout must give the same
        // fingerprint as the plain run.
        const int64_t decisions = runDeciding(deciding, until, [](const Decision&) { return 0; });
        EXPECT_GT(decisions, 5000);
        EXPECT_EQ(fingerprint(deciding), fingerprint(plain));
    }
}

TEST_P(Decisions, AChoiceStartsItsJobAndOnlyItsGroupDecides) {
    READ_PUBLISHED_OR_SKIP(model, GetParam());
    TestbedFab fab(*model, {});
    std::vector<bool> deciding(static_cast<std::size_t>(fab.groupCount()), false);
    // Takes the group of the first batching step found in the routes; group 0 stands in if no step
    // batches.
    const int32_t batching_group = [&] {
        for (const smt2020::Route& route : model->routes)
            for (const smt2020::Step& step : route.steps)
                if (step.per == smt2020::Step::Per::Batch)
                    return step.tool_group;
        return 0;
    }();
    deciding[static_cast<std::size_t>(batching_group)] = true;
    EXPECT_FALSE(fab.decide(0)) << "no decision waits";
    fab.handDecisions(deciding);
    int64_t decisions = 0;
    // The year bounds the loop should decisions stay rare; the count after the loop then fails
    // instead of the test running on.
    while (decisions < 100 && fab.now() < minutesToTicks(365 * 1440)) {
        const Decision* d = fab.decision();
        if (d == nullptr) {
            fab.runUntil(fab.now() + minutesToTicks(1440));
            continue;
        }
        ++decisions;
        ASSERT_EQ(d->group, batching_group);
        // At least two jobs, so that the last one taken below differs from the group's own choice
        // at index 0.
        ASSERT_GE(d->jobs.size(), 2U);
        // A copy, because its lots are checked again after decide has used up the decision.
        const Job job = d->jobs.back();
        for (const int32_t lot : job.lots)
            ASSERT_EQ(fab.lot(lot).state, LotInfo::State::Waiting);
        const Ticks now = fab.now();
        fab.runUntil(now + 1);
        EXPECT_EQ(fab.now(), now) << "no run while a decision waits";
        // An index one past the end and a negative one are both refused, and the decision keeps
        // waiting: the valid choice below still succeeds.
        EXPECT_FALSE(fab.decide(static_cast<int32_t>(d->jobs.size())));
        EXPECT_FALSE(fab.decide(-1));
        ASSERT_TRUE(fab.decide(static_cast<int32_t>(d->jobs.size()) - 1));
        for (const int32_t lot : job.lots)
            EXPECT_NE(fab.lot(lot).state, LotInfo::State::Waiting) << "lot " << lot;
    }
    EXPECT_EQ(decisions, 100);
}

TEST_P(Decisions, ASnapshotContinuesAsTheRunDid) {
    READ_PUBLISHED_OR_SKIP(model, GetParam());
    TestbedFab fab(*model, {});
    fab.handDecisions(everyGroup(fab));
    std::mt19937 random(7);
    const auto pick = [&random](const Decision& d) {
        return static_cast<int32_t>(random() % d.jobs.size());
    };
    runDeciding(fab, minutesToTicks(5 * 1440), pick);
    // runDeciding returns with no decision waiting, so this steps on by a minute at a time until
    // one does. The snapshot is thus taken with a decision pending, which it must carry too.
    while (fab.decision() == nullptr)
        fab.runUntil(fab.now() + minutesToTicks(1));
    const auto snapshot = fab.snapshot();
    // The picks depend on the generator as much as on the fab, so its state is saved with the
    // snapshot and put back before each replay.
    const std::mt19937 saved = random;
    const Ticks until = minutesToTicks(8 * 1440);
    runDeciding(fab, until, pick);
    const std::string first = fingerprint(fab);

    random = saved;
    fab.restore(*snapshot);
    runDeciding(fab, until, pick);
    EXPECT_EQ(fingerprint(fab), first);

    // Restored into another fab of the same data set, which had gone its own way.
    TestbedFab other(*model, {});
    // handDecisions is not called on this fab, so the fingerprints can agree only if the snapshot
    // also brings the groups that decide.
    other.runUntil(minutesToTicks(1440));
    random = saved;
    other.restore(*snapshot);
    runDeciding(other, until, pick);
    EXPECT_EQ(fingerprint(other), first);
}

INSTANTIATE_TEST_SUITE_P(Published, Decisions, testing::Values("SMT2020_HVLM", "SMT2020_LVHM"));

} // namespace
