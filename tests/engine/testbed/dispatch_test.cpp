// The testbed's dispatch rules over hand-made queues: hot lots first, same setup, FIFO or
// critical ratio, least setup first, minimum runs, dedication and batches; and the plug-in's
// order, from which the same jobs are formed.
#include "models/smt2020/fab/dispatch.h"

#include "small_testbed.h"

#include "kernel/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace corvex;
using namespace corvex::testbed;
using Rank = smt2020::ToolGroup::Rank;

// Route 0: step 0 per lot; step 1 batching 50 to 75 wafers; step 2 batching too.
struct Fixture {
    // The order matters: the setup changes must be in the model before the SetupTable is built
    // from it, and the table must exist before the route is planned and before lot() asks it for
    // ids.
    Fixture() {
        model = oneGroupTestbed(3);
        for (std::size_t s : {1u, 2u}) {
            // At 25 wafers a lot, the limits of 50 and 75 mean batches of two or three lots. Two
            // batching steps let lots of different steps compete for one tool.
            model.routes[0].steps[s].per = smt2020::Step::Per::Batch;
            model.routes[0].steps[s].batch_min_wafers = 50;
            model.routes[0].steps[s].batch_max_wafers = 75;
        }
        model.setup_changes = {{"", "A", minutesToTicks(30)}, {"", "B", minutesToTicks(5)}};
        setups = std::make_unique<SetupTable>(model);
        routes.push_back(planRoute(model.routes[0], *setups, true));
        context = {&routes, setups.get(), minutesToTicks(100)};
    }
    // Lots share the same due time and remaining work by default, so their critical ratios are
    // equal until a test changes one; arrival and number then decide.
    QueuedLot lot(int32_t number, Ticks arrived, int32_t step = 0, const char* setup = "",
                  int32_t wafers = 25) {
        QueuedLot q;
        q.lot = number;
        q.step = step;
        q.arrived = arrived;
        q.wafers = wafers;
        q.setup = setups->id(setup);
        q.remaining = 1000;
        q.due = minutesToTicks(1000);
        return q;
    }
    // Returns an empty list when the rule starts nothing, so an expected {} reads as "the tool
    // waits". The queue keeps the chosen lots, and tests may ask again over the same lots.
    std::vector<int32_t> choose(DispatchRule& rule, const ToolView& tool) {
        Job job;
        if (!rule.choose(queue, tool, context, job))
            return {};
        return job.lots;
    }

    smt2020::Testbed model;
    std::unique_ptr<SetupTable> setups;
    std::vector<RoutePlan> routes;
    // Refers to the routes and setups above, so a plan replaced in place is seen here, while a
    // moved Fixture would leave it pointing at the old one. Critical ratios are measured from its
    // time, minute 100.
    DispatchContext context;
    GroupQueue queue;
};

TEST(Dispatch, HotLotsFirstThenFifo) {
    Fixture f;
    RankedRule rule({Rank::HotLots, Rank::Fifo}, false);
    EXPECT_TRUE(f.choose(rule, {}).empty()) << "an empty queue: wait";
    // The second argument is the slot, and a lower slot is hotter. Lot 2 beats lot 1 by arriving
    // at 5 instead of 10; lots 3 and 4 then win by slots 1 and 0 although they arrive last.
    f.queue.add(f.lot(1, 10), 2);
    f.queue.add(f.lot(2, 5), 2);
    EXPECT_EQ(f.choose(rule, {}), std::vector<int32_t>{2});
    f.queue.add(f.lot(3, 50), 1);
    EXPECT_EQ(f.choose(rule, {}), std::vector<int32_t>{3});
    f.queue.add(f.lot(4, 60), 0);
    EXPECT_EQ(f.choose(rule, {}), std::vector<int32_t>{4});
}

TEST(Dispatch, SameSetupBeforeFifoAndCriticalRatioInsteadOfIt) {
    Fixture f;
    f.queue.add(f.lot(1, 10, 0, "A"), 2);
    QueuedLot late = f.lot(2, 20, 0, "B");
    // The ratio is time left over remaining work. Lot 2 has 100 ticks left where lot 1 has 900
    // minutes, both over 1000, so lot 2 is the more critical.
    late.due = f.context.now + 100; // little slack for much work left: critical
    f.queue.add(late, 2);
    ToolView in_b;
    in_b.setup = f.setups->id("B");
    const struct {
        const char* name;
        std::vector<Rank> ranking;
        ToolView tool;
        int32_t expected;
    } cases[] = {
        {"fifo", {Rank::HotLots, Rank::Fifo}, {}, 1},
        {"same setup first", {Rank::HotLots, Rank::SameSetup, Rank::Fifo}, in_b, 2},
        {"same setup, tool in none", {Rank::HotLots, Rank::SameSetup, Rank::Fifo}, {}, 1},
        {"critical ratio", {Rank::HotLots, Rank::CriticalRatio}, {}, 2},
    };
    // With the tool in no setup, both lots need a change and tie on SameSetup, so arrival picks
    // lot 1; with the tool in B only lot 1 needs one, and lot 2 goes first.
    for (const auto& c : cases) {
        RankedRule rule(c.ranking, false);
        EXPECT_EQ(f.choose(rule, c.tool), std::vector<int32_t>{c.expected}) << c.name;
    }
}

// Lots that need no setup share their first parts: a lot that needs one may come between them.
TEST(Dispatch, CriticalRatioAmongLotsWithAndWithoutSetups) {
    Fixture f;
    QueuedLot in_setup = f.lot(1, 10, 0, "A");
    in_setup.due = f.context.now + minutesToTicks(1);
    f.queue.add(in_setup, 2);
    QueuedLot slack = f.lot(2, 20);
    slack.due = f.context.now + minutesToTicks(5000);
    f.queue.add(slack, 2);
    QueuedLot critical = f.lot(3, 30);
    critical.due = f.context.now + minutesToTicks(10);
    f.queue.add(critical, 2);
    RankedRule rule({Rank::HotLots, Rank::SameSetup, Rank::CriticalRatio}, false);
    ToolView in_a;
    in_a.setup = f.setups->id("A");
    // A lot that needs no setup ranks level with one whose setup the tool already has. In A all
    // three tie there, and lot 1 wins with 1 minute left against 10 and 5000. In B lot 1 would
    // need a change, which leaves lot 3 ahead of lot 2.
    EXPECT_EQ(f.choose(rule, in_a), std::vector<int32_t>{1}) << "the most critical";
    ToolView in_b;
    in_b.setup = f.setups->id("B");
    EXPECT_EQ(f.choose(rule, in_b), std::vector<int32_t>{3}) << "the most critical of no setup";
    f.queue.add(f.lot(4, 5), 1);
    EXPECT_EQ(f.choose(rule, in_a), std::vector<int32_t>{4}) << "a hot lot before all";
}

TEST(Dispatch, LeastSetupFirstComesBeforeHotLots) {
    Fixture f;
    f.queue.add(f.lot(1, 10, 0, "A"), 0); // super hot, 30 min setup
    f.queue.add(f.lot(2, 20, 0, "B"), 2); // regular, 5 min
    RankedRule lssu({Rank::HotLots, Rank::Fifo}, true);
    // The change time is compared before the slot: 5 minutes to B beat 30 minutes to A, even
    // though the lot for A is in slot 0. Once the tool is in A, lot 1 costs nothing and wins.
    EXPECT_EQ(f.choose(lssu, {}), std::vector<int32_t>{2});
    ToolView in_a;
    in_a.setup = f.setups->id("A");
    EXPECT_EQ(f.choose(lssu, in_a), std::vector<int32_t>{1}) << "no setup at all";
}

TEST(Dispatch, MinimumRunKeepsTheSetupAndDedicationKeepsTheTool) {
    Fixture f;
    f.queue.add(f.lot(1, 10, 0, "B"), 0);
    f.queue.add(f.lot(2, 20, 0, "A"), 2);
    QueuedLot dedicated = f.lot(3, 5);
    // Arrives first and in the hottest slot, so only the dedication can keep it from tool 8.
    dedicated.dedicated_tool = 7;
    f.queue.add(dedicated, 0);
    RankedRule rule({Rank::HotLots, Rank::Fifo}, false);
    ToolView in_run;
    in_run.tool = 8;
    in_run.setup = in_run.min_run_setup = f.setups->id("A");
    in_run.min_run_left = 3;
    // With three lots of the run left, lot 1 would break setup A and falls behind lot 2 despite
    // its slot. With none left, the slot counts again and lot 1 wins.
    EXPECT_EQ(f.choose(rule, in_run), std::vector<int32_t>{2});
    in_run.min_run_left = 0;
    EXPECT_EQ(f.choose(rule, in_run), std::vector<int32_t>{1});
    ToolView seven;
    seven.tool = 7;
    EXPECT_EQ(f.choose(rule, seven), std::vector<int32_t>{3});
}

// Lots that arrived together go by their number, whatever order they were queued in; a lot
// dedicated elsewhere is passed over. A queue without setups or dedications is alike for all.
TEST(Dispatch, LotsThatArriveTogetherGoByNumber) {
    Fixture f;
    RankedRule rule({Rank::HotLots, Rank::Fifo}, false);
    f.queue.add(f.lot(5, 10), 2);
    f.queue.add(f.lot(3, 10), 2);
    f.queue.add(f.lot(4, 10), 2);
    EXPECT_TRUE(rule.sameForEveryTool(f.queue));
    EXPECT_EQ(f.choose(rule, {}), std::vector<int32_t>{3});
    QueuedLot dedicated = f.lot(1, 10);
    dedicated.dedicated_tool = 7;
    f.queue.add(dedicated, 2);
    // One dedicated lot is enough to make the answer depend on the tool. A tool other than 7 still
    // gets lot 3, though lot 1 has the lower number.
    EXPECT_FALSE(rule.sameForEveryTool(f.queue));
    EXPECT_EQ(f.choose(rule, {}), std::vector<int32_t>{3});
    ToolView seven;
    seven.tool = 7;
    EXPECT_EQ(f.choose(rule, seven), std::vector<int32_t>{1});
    f.queue.add(f.lot(2, 10, 0, "A"), 2);
    f.queue.remove(1);
    // This ranking does not look at setups, but a tool in a minimum run puts off lots that need
    // another one, so tools can still differ.
    EXPECT_FALSE(rule.sameForEveryTool(f.queue)) << "a lot that needs a setup";
    EXPECT_EQ(f.choose(rule, {}), std::vector<int32_t>{2});
}

TEST(Dispatch, BatchesOfOneStepFromTheirMinimumUpToTheirMaximum) {
    const struct {
        const char* name;
        // Functions instead of finished lots, since a lot's setup id comes from the table of the
        // Fixture it is queued in, and each case builds its own.
        std::vector<QueuedLot (*)(Fixture&)> lots;
        std::vector<int32_t> expected;
    } cases[] = {
        {"below the minimum: wait", {[](Fixture& f) { return f.lot(1, 1, 1); }}, {}},
        {"the minimum",
         {[](Fixture& f) { return f.lot(1, 1, 1); }, [](Fixture& f) { return f.lot(2, 2, 1); }},
         {1, 2}},
        {"no more than the maximum",
         {[](Fixture& f) { return f.lot(1, 1, 1); }, [](Fixture& f) { return f.lot(2, 2, 1); },
          [](Fixture& f) { return f.lot(3, 3, 1); }, [](Fixture& f) { return f.lot(4, 4, 1); }},
         {1, 2, 3}},
        {"one step only; the next step that reaches its minimum",
         {[](Fixture& f) { return f.lot(1, 1, 1); }, [](Fixture& f) { return f.lot(2, 2, 2); },
          [](Fixture& f) { return f.lot(3, 3, 2); }},
         {2, 3}},
        {"lots that do not fit are passed over",
         {[](Fixture& f) { return f.lot(1, 1, 1, "", 50); },
          [](Fixture& f) { return f.lot(2, 2, 1, "", 50); },
          [](Fixture& f) { return f.lot(3, 3, 1); }},
         {1, 3}},
        {"a lot of a plain step at the same group runs alone",
         {[](Fixture& f) { return f.lot(1, 1, 1); }, [](Fixture& f) { return f.lot(2, 2, 0); }},
         {2}},
    };
    // Worked with 25 wafers a lot: one lot of step 1 stays below 50 and starts nothing, while four
    // lots stop at 75 with three taken. Where the first two lots have 50 each, the second would
    // make 100 and is passed over, and the third fills the batch to 75.
    for (const auto& c : cases) {
        Fixture f;
        for (const auto make : c.lots)
            f.queue.add(make(f), 2);
        RankedRule rule({Rank::HotLots, Rank::Fifo}, false);
        EXPECT_EQ(f.choose(rule, {}), c.expected) << c.name;
    }
}

// Random queues, with ties of arrival, setups, dedications and removals, against the plain
// definition: the least key over every lot the tool may take. The rule takes shortcuts by
// arrival and by setup that this must not tell apart.
TEST(Dispatch, ChoosesTheLeastKeyOfEveryLotInRandomQueues) {
    const struct {
        std::vector<Rank> ranking;
        bool least_setup_first;
    } rules[] = {
        {{Rank::HotLots, Rank::Fifo}, false},
        {{Rank::HotLots, Rank::SameSetup, Rank::Fifo}, false},
        {{Rank::SameSetup, Rank::HotLots, Rank::Fifo}, false},
        {{Rank::HotLots, Rank::SameSetup, Rank::CriticalRatio}, false},
        {{Rank::HotLots, Rank::Fifo}, true},
        {{Rank::HotLots, Rank::CriticalRatio}, true},
    };
    // One fixed seed for all rules and rounds: a failure comes back in the same round, which the
    // message names.
    RandomStream rng(11);
    // Gives 0 to n - 1, so n must be at least 1. Calls within one statement need a settled order,
    // or the queues would vary between compilers.
    const auto pick = [&rng](int n) {
        return static_cast<int>(rng.next() % static_cast<uint64_t>(n));
    };
    const char* const setup_names[] = {"", "A", "B"};
    for (const auto& r : rules) {
        for (int round = 0; round < 1000; ++round) {
            Fixture f;
            // Three steps one lot at a time; the second has a setup time of its own.
            for (std::size_t step : {1u, 2u})
                f.model.routes[0].steps[step].per = smt2020::Step::Per::Lot;
            f.model.routes[0].steps[1].has_setup_time = true;
            f.model.routes[0].steps[1].setup_time = minutesToTicks(1);
            // The plan made in the Fixture's constructor still has batching steps and no step
            // setup time, so it is rebuilt after the model is changed.
            f.routes[0] = planRoute(f.model.routes[0], *f.setups, true);
            RankedRule rule(r.ranking, r.least_setup_first);
            // A plain copy of what the queue holds, with each lot's slot, from which the expected
            // lot is worked out without the queue's own ordering.
            std::vector<std::pair<QueuedLot, int>> queued;
            // Numbers out of the order of queueing, so that ties of arrival go by number.
            std::vector<int32_t> numbers(static_cast<std::size_t>(1 + pick(30)));
            for (std::size_t i = 0; i < numbers.size(); ++i)
                numbers[i] = static_cast<int32_t>(i) + 1;
            for (std::size_t i = numbers.size() - 1; i > 0; --i)
                std::swap(numbers[i],
                          numbers[static_cast<std::size_t>(pick(static_cast<int>(i) + 1))]);
            for (const int32_t n : numbers) {
                // Only eight arrival times for up to 30 lots, so ties are common.
                QueuedLot q = f.lot(n, pick(8), pick(3), setup_names[pick(3)]);
                q.due = f.context.now + minutesToTicks(pick(2000));
                // At least 1, because the critical ratio divides by it.
                q.remaining = 1 + pick(5000);
                // Dedications go to tool 7 or 8, while the tool asked for is 7, 8 or 9: a tool 9
                // may take no dedicated lot at all.
                if (pick(10) == 0)
                    q.dedicated_tool = 7 + pick(2);
                const int slot = pick(10) == 0 ? 0 : pick(4) == 0 ? 1 : 2;
                f.queue.add(q, slot);
                queued.emplace_back(q, slot);
            }
            for (int k = pick(4); k > 0 && !queued.empty(); --k) {
                const auto it = queued.begin() + pick(static_cast<int>(queued.size()));
                // Removal is given the slot and arrival the lot was queued with, and must find it.
                // The lot leaves the copy only afterwards, as the iterator is still needed here.
                ASSERT_TRUE(f.queue.remove(it->first.lot, it->second, it->first.arrived));
                queued.erase(it);
            }
            ToolView tool;
            tool.tool = 7 + pick(3);
            tool.setup = f.setups->id(setup_names[pick(3)]);
            tool.min_run_left = pick(2) * 2;
            // Drawn apart from the tool's current setup, so the two may differ; the minimum run is
            // judged by this one.
            tool.min_run_setup = f.setups->id(setup_names[1 + pick(2)]);

            // Builds the lot's rank as a list compared from left to right, least first: breaking
            // the minimum run, change time if the rule wants it, the ranking, arrival, and last
            // the number. As numbers are unique, no two lots have equal keys and there is one
            // right answer.
            const auto keyOf = [&](const QueuedLot& q, int slot) {
                const StepPlan& step = f.routes[0].steps[static_cast<std::size_t>(q.step)];
                std::vector<double> key{tool.min_run_left > 0 && q.setup != kNoSetup &&
                                                q.setup != tool.min_run_setup
                                            ? 1.0
                                            : 0.0};
                // Comes before the ranking, and so before the slots, just as
                // LeastSetupFirstComesBeforeHotLots expects.
                if (r.least_setup_first)
                    key.push_back(static_cast<double>(f.setups->changeTime(
                        tool.setup, q.setup, step.has_step_setup, step.step_setup)));
                // SameSetup gives 0 for a lot that fits and 1 for one that needs a change; a lot
                // without a setup fits every tool.
                for (const Rank rank : r.ranking)
                    key.push_back(rank == Rank::HotLots ? slot
                                  : rank == Rank::SameSetup
                                      ? q.setup != kNoSetup && q.setup != tool.setup
                                  : rank == Rank::Fifo
                                      ? static_cast<double>(q.arrived)
                                      : static_cast<double>(q.due - f.context.now) / q.remaining);
                key.push_back(static_cast<double>(q.arrived));
                key.push_back(q.lot);
                return key;
            };
            std::vector<double> least;
            // 0 means no lot found yet, which works because lot numbers start at 1.
            int32_t expected = 0;
            for (const auto& [q, slot] : queued) {
                if (q.dedicated_tool >= 0 && q.dedicated_tool != tool.tool)
                    continue;
                const std::vector<double> key = keyOf(q, slot);
                if (expected == 0 || key < least) {
                    least = key;
                    expected = q.lot;
                }
            }
            const std::vector<int32_t> chosen = f.choose(rule, tool);
            // Every step here runs one lot at a time, so the first lot of the job is the whole
            // choice.
            ASSERT_EQ(chosen.empty() ? 0 : chosen.front(), expected)
                << "rule " << (&r - rules) << ", round " << round;
        }
    }
}

// A plug-in that puts the lots it names first in every slot, in that order, and the others
// after them as they arrived.
struct NamingPlugin final : PluginLink {
    // Keeps a reference, so the queue must outlive the plug-in.
    explicit NamingPlugin(const GroupQueue& q) : queue(q) {}
    // The notices need no handling: order() reads the queue afresh on each call and keeps nothing
    // between calls.
    void lotEntered(int32_t, int32_t, int32_t) override {}
    void lotQueued(int32_t, int32_t, int, int32_t, Ticks) override {}
    void lotTaken(int32_t) override {}
    void priorityChanged(int32_t, int32_t, int32_t) override {}
    void lotLeft(int32_t) override {}
    void forgetLots() override {}
    // Refills the list from the slot, then sorts by place in `first`. With `first` {6, 4, 5, 1}
    // and lots 1 to 7 queued in turn, the result is 6, 4, 5, 1, 2, 3, 7.
    void order(int32_t, int slot, Ticks, std::vector<int32_t>& lots) override {
        lots.clear();
        for (const QueuedLot& q : queue.slot(slot))
            lots.push_back(q.lot);
        const auto rank = [this](int32_t lot) {
            // A lot that is not named gets first.size(), the same for all such lots, so they land
            // behind the named ones and the stable sort keeps their order.
            return std::find(first.begin(), first.end(), lot) - first.begin();
        };
        std::stable_sort(lots.begin(), lots.end(),
                         [&](int32_t a, int32_t b) { return rank(a) < rank(b); });
    }
    const GroupQueue& queue;
    std::vector<int32_t> first;
};

// One lot of a case; by default a regular lot in slot 2 at the plain step, with no setup and free
// to go to any tool.
struct Queued {
    int32_t lot;
    int slot = 2;
    int32_t step = 0; // 0 one lot at a time; 1 and 2 batch 50 to 75 wafers
    const char* setup = "";
    int32_t dedicated_tool = -1;
};

// The rule walks the slots from hottest to coolest and takes each in the plug-in's order. In the
// batch case the order 4, 2, 3, 1 fills 75 wafers with the first three, and lot 1 stays. Where a
// batch crosses slots, lot 2 in slot 0 leads and lot 1 from slot 2 brings it to the minimum of 50.
TEST(Dispatch, ThePluginsOrderDecidesWhatTheToolStarts) {
    ToolView in_run_a;
    in_run_a.tool = 8;
    const struct {
        const char* name;
        std::vector<Queued> lots; // arriving in this order
        std::vector<int32_t> plugin_first;
        bool in_run = false; // the tool keeps setup A for three more lots
        std::vector<int32_t> expected;
        bool linked = true;
    } cases[] = {
        {"the plug-in's first lot", {{1}, {2}, {3}}, {3, 1}, false, {3}},
        {"a hotter slot first, whatever the plug-in says of another",
         {{1}, {2}, {3, 0}},
         {1},
         false,
         {3}},
        {"a lot dedicated to another tool is passed over",
         {{1, 2, 0, "", 7}, {2}},
         {1, 2},
         false,
         {2}},
        {"lots that break the minimum run come after all others",
         {{1, 0, 0, "B"}, {2, 2, 0, "A"}},
         {1},
         true,
         {2}},
        {"and are taken when nothing else waits", {{1, 0, 0, "B"}}, {}, true, {1}},
        {"a batch of the first lot's step in the plug-in's order, up to its maximum",
         {{1, 2, 1}, {2, 2, 1}, {3, 2, 1}, {4, 2, 1}},
         {4, 2, 3, 1},
         false,
         {4, 2, 3}},
        {"a step below its minimum gives way to the next lot's",
         {{1, 2, 1}, {2}},
         {1, 2},
         false,
         {2}},
        {"a batch takes lots of later slots", {{1, 2, 1}, {2, 0, 1}}, {}, false, {2, 1}},
        {"every step below its minimum: wait", {{1, 2, 1}, {2, 2, 2}}, {}, false, {}},
        {"without the plug-in a slot keeps its order of arrival",
         {{1}, {2}, {3}},
         {3},
         false,
         {1},
         false},
    };
    for (const auto& c : cases) {
        Fixture f;
        NamingPlugin plugin(f.queue);
        plugin.first = c.plugin_first;
        Ticks arrival = 0;
        for (const Queued& q : c.lots) {
            // Arrivals count up from 1, so a row's place in the table is its order of arrival.
            QueuedLot lot = f.lot(q.lot, ++arrival, q.step, q.setup);
            lot.dedicated_tool = q.dedicated_tool;
            f.queue.add(lot, q.slot);
        }
        ToolView tool;
        tool.tool = 8;
        // Three lots left in setup A: a lot for B must come after all others, even from slot 0,
        // but it still runs if nothing else waits.
        if (c.in_run) {
            tool.setup = tool.min_run_setup = f.setups->id("A");
            tool.min_run_left = 3;
        }
        PluginRule rule(0, c.linked ? &plugin : nullptr);
        EXPECT_EQ(f.choose(rule, tool), c.expected) << c.name;
    }
}

// One job per route step, in the order of each step's first lot; the rule's choice first.
TEST(Dispatch, ThePluginsOptionsFollowItsOrderStepByStep) {
    Fixture f;
    NamingPlugin plugin(f.queue);
    for (const Queued& q :
         std::vector<Queued>{{1, 2, 1}, {2}, {3, 2, 2}, {4, 2, 1}, {5}, {6, 2, 2}, {7, 2, 2}})
        f.queue.add(f.lot(q.lot, q.lot, q.step), q.slot);
    // The slot's order becomes 6, 4, 5, 1, 2, 3, 7. Split by step, that gives 6, 3, 7 for step 2,
    // then 4, 1 for step 1, then 5, 2 for step 0, of which only lot 5 starts.
    plugin.first = {6, 4, 5, 1};
    PluginRule rule(0, &plugin);
    std::vector<Job> jobs;
    std::vector<StepWaiting> waiting;
    rule.options(f.queue, {}, f.context, 10, jobs, waiting);
    ASSERT_EQ(jobs.size(), 3U);
    EXPECT_EQ(jobs[0].lots, (std::vector<int32_t>{6, 3, 7})) << "step 2, its lots in order";
    EXPECT_EQ(jobs[1].lots, (std::vector<int32_t>{4, 1}));
    EXPECT_EQ(jobs[2].lots, std::vector<int32_t>{5}) << "step 0, its first lot alone";
    EXPECT_EQ(f.choose(rule, {}), jobs[0].lots);
    ASSERT_EQ(waiting.size(), 3U);
    // The entries in `waiting` line up with the jobs and count the lots of the step, not of the
    // job: step 0 has two waiting though its job takes one. The first arrival is 2, from lot 2,
    // even though the plug-in puts lot 5 ahead.
    EXPECT_EQ(waiting[0].lots, 3);
    EXPECT_EQ(waiting[2].lots, 2);
    EXPECT_EQ(waiting[2].first_arrival, 2);

    rule.options(f.queue, {}, f.context, 2, jobs, waiting);
    EXPECT_EQ(jobs.size(), 2U) << "at most the limit";
    // Leaves lot 6 alone at step 2 with 25 wafers, below the minimum of 50, so that step offers no
    // job and step 1 moves up to first.
    f.queue.remove(3);
    f.queue.remove(7);
    rule.options(f.queue, {}, f.context, 10, jobs, waiting);
    ASSERT_EQ(jobs.size(), 2U) << "step 2 below its minimum";
    EXPECT_EQ(jobs[0].lots, (std::vector<int32_t>{4, 1}));
}

TEST(Dispatch, TheRankingSettingReplacesTheTieBreaker) {
    smt2020::ToolGroup group = toolGroup("Etch", 1);
    group.ranking = {Rank::HotLots, Rank::SameSetup, Rank::CriticalRatio};
    Fixture f;
    f.queue.add(f.lot(1, 10), 2);
    QueuedLot late = f.lot(2, 20);
    // Due right now, so its ratio is 0, the more critical of the two.
    late.due = f.context.now;
    f.queue.add(late, 2);
    const struct {
        Settings::Ranking ranking;
        int32_t expected;
    } cases[] = {{Settings::Ranking::AsToolFile, 2},
                 {Settings::Ranking::Fifo, 1},
                 {Settings::Ranking::CriticalRatio, 2}};
    // Lot 1 arrived first and lot 2 is more critical, so the chosen lot shows which tie-breaker
    // was in force. AsToolFile keeps the group's own CriticalRatio.
    for (const auto& c : cases) {
        auto rule = makeRule(group, c.ranking);
        EXPECT_EQ(f.choose(*rule, {}), std::vector<int32_t>{c.expected})
            << static_cast<int>(c.ranking);
    }
    // With no tie-breaker in the group's ranking to replace, the setting's one is added at the
    // end; by arrival alone lot 1 would win.
    group.ranking = {Rank::HotLots};
    auto appended = makeRule(group, Settings::Ranking::CriticalRatio);
    EXPECT_EQ(f.choose(*appended, {}), std::vector<int32_t>{2});
}

} // namespace
