// The dispatch plug-in on an SMT2020 data set: it is handed the containers the demo fab hands
// it, kept for the data set's lots as they move, and its order of a group's queue decides what
// the group's tools start, while the engine still forms batches and keeps setups, minimum runs
// and dedications. Plug-ins of the tests' own (tests/engine/plugins) and the project's.
#include "models/demo/fab.h"
#include "models/smt2020/fab/fab_engine.h"
#include "models/smt2020/testbed_run.h"
#include "small_fab.h"
#include "smt2020/mini_data_set.h"
#include "smt2020/published_data.h"
#include "testbed/small_testbed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace corvex;

const std::string kKeep = std::string(TEST_PLUGIN_DIR) + "keep/";
const std::string kReverse = std::string(TEST_PLUGIN_DIR) + "reverse/";
const std::string kQueueRule = std::string(TEST_PLUGIN_DIR) + "queue_rule/";

// Every tool group on the plug-in, dispatch types 1 and 2 in turn.
smt2020::Testbed everyGroupOnThePlugin(smt2020::Testbed model) {
    for (std::size_t g = 0; g < model.tool_groups.size(); ++g)
        model.tool_groups[g].plugin_dispatch_type = 1 + static_cast<int32_t>(g % 2);
    return model;
}

smt2020::Testbed miniTestbed() {
    const smt2020::DataSetFolder folder(smt2020::miniDataSet());
    smt2020::Testbed model = smt2020::readTestbed(folder.path());
    model.name = "mini";
    return model;
}

// A run of `model` for `minutes` with the plug-in of `folder`, or without one ("").
std::unique_ptr<TestbedRun> pluginRun(const smt2020::Testbed& model, const std::string& folder,
                                      int32_t minutes) {
    Options options;
    options.testbed = model.name;
    options.total_minutes = minutes;
    auto run = std::make_unique<TestbedRun>(options, model, "", Messenger());
    std::string error;
    if (!folder.empty()) {
        EXPECT_TRUE(run->attachPlugin(model, folder, error)) << error;
    }
    return run;
}

// The plug-in's queues hold the lots of each slot, its lot table the lots in the fab with
// their route length, class and queue entry time.
void expectThePluginSeesTheFab(const TestbedRun& run) {
    const TestbedPlugin& plugin = *run.plugin();
    const testbed::Engine& fab = run.fab().state();
    for (std::size_t g = 0; g < fab.groups.size(); ++g)
        for (int s = 0; s < testbed::kSlots; ++s) {
            std::vector<int32_t> queued, seen;
            for (const testbed::QueuedLot& q : fab.groups[g].queue.slot(s)) {
                queued.push_back(q.lot);
                const auto data = plugin.lots().find(q.lot);
                ASSERT_NE(data, plugin.lots().end()) << "lot " << q.lot;
                EXPECT_EQ(data->second.queue_entry_time, ticksToMinutes(q.arrived));
            }
            for (const lot_type& lot : plugin.queue(static_cast<int32_t>(g), s))
                seen.push_back(lot.lot_id);
            std::sort(queued.begin(), queued.end());
            std::sort(seen.begin(), seen.end());
            ASSERT_EQ(seen, queued) << "group " << g << " slot " << s;
        }
    ASSERT_EQ(static_cast<int32_t>(plugin.lots().size()), run.fab().wip());
    for (const auto& [number, data] : plugin.lots()) {
        const testbed::LotInfo lot = run.fab().lot(number);
        EXPECT_NE(lot.state, testbed::LotInfo::State::Done) << "lot " << number;
        EXPECT_EQ(
            data.route_length,
            static_cast<int32_t>(fab.routes()[static_cast<std::size_t>(lot.route)].steps.size()));
        EXPECT_EQ(data.attribute, testbed::slotOf(lot.priority));
    }
}

void expectEveryLotAccountedFor(const TestbedRun& run) {
    EXPECT_EQ(run.fab().released(), run.fab().finished() + run.fab().wip());
    int32_t in_fab = 0;
    for (int32_t n = 1; n <= run.fab().lotCount(); ++n)
        in_fab += run.fab().lot(n).state != testbed::LotInfo::State::Done;
    EXPECT_EQ(in_fab, run.fab().wip());
}

struct DataSetCase {
    const char* name;
    int32_t minutes;
};

void PrintTo(const DataSetCase& c, std::ostream* out) {
    *out << c.name << " for " << c.minutes << " minutes";
}

class EveryQueue : public testing::TestWithParam<DataSetCase> {};

// Whatever order a plug-in gives, every lot released is finished or in the fab, every queued
// lot is in the plug-in's queue of its slot, and the plug-in finds each in the lot table at a
// step of its route's run sheet. The run changes priorities, and goes back to a snapshot.
TEST_P(EveryQueue, KeptOrReversedEveryLotIsAccountedFor) {
    const DataSetCase& c = GetParam();
    smt2020::Testbed mini;
    const smt2020::Testbed* model = nullptr;
    if (std::string(c.name) == "mini") {
        mini = miniTestbed();
        model = &mini;
    } else {
        READ_PUBLISHED_OR_SKIP(published, c.name);
        model = published;
    }
    const smt2020::Testbed on_plugin = everyGroupOnThePlugin(*model);
    std::vector<int64_t> released;
    for (const std::string& folder : {kKeep, kReverse}) {
        SCOPED_TRACE(folder);
        auto run = pluginRun(on_plugin, folder, c.minutes);
        ASSERT_NE(run->plugin(), nullptr);
        expectThePluginSeesTheFab(*run);
        ASSERT_EQ(run->simulate(c.minutes / 2), c.minutes / 2);
        // Every third lot in the fab moves to another class, waiting or not.
        for (int32_t n = 1; n <= run->fab().lotCount(); n += 3)
            run->changePriority(n, n % 2 == 0 ? 20 : 30);
        const auto halfway = run->snapshot();
        run->simulate(c.minutes / 4);
        expectThePluginSeesTheFab(*run);
        run->restore(*halfway);
        expectThePluginSeesTheFab(*run);
        run->simulate(c.minutes);
        EXPECT_EQ(run->elapsedMinutes(), c.minutes);
        expectEveryLotAccountedFor(*run);
        expectThePluginSeesTheFab(*run);
        EXPECT_GT(run->fab().finished(), 0);
        const std::string report = run->pluginReport();
        EXPECT_NE(report.substr(0, 2), "0 ") << report;
        EXPECT_NE(report.find(" 0 unknown, 0 off their route, 0 queued after the clock, 0 in "
                              "unregistered queues"),
                  std::string::npos)
            << report;
        released.push_back(run->fab().released());
    }
    EXPECT_EQ(released.front(), released.back());
}

INSTANTIATE_TEST_SUITE_P(DataSets, EveryQueue,
                         testing::Values(DataSetCase{"mini", 20000},
                                         DataSetCase{"SMT2020_HVLM", 7 * 1440},
                                         DataSetCase{"SMT2020_LVHM", 7 * 1440}),
                         [](const auto& test) { return std::string(test.param.name); });

// Two groups of one tool; route 1 goes from the first to the second, route 2 ends at the first.
smt2020::Testbed twoGroups(int32_t plugin_dispatch_type) {
    using namespace corvex::testbed;
    smt2020::Testbed model = oneGroupTestbed(0);
    model.tool_groups = {toolGroup("Litho", 1), toolGroup("Etch", 1)};
    model.tool_groups[0].plugin_dispatch_type = plugin_dispatch_type;
    model.routes[0].file = "route_1.txt";
    model.routes[0].steps = {step(0, 100), step(1, 1000)};
    smt2020::Route ends = model.routes[0];
    ends.file = "route_2.txt";
    ends.steps = {step(0, 100)};
    model.routes.push_back(ends);
    smt2020::Part part = model.parts[0];
    part.name = "part_2";
    part.route = 1;
    model.parts.push_back(part);
    return model;
}

// Lots of route 1, 1, 1, 2 entered at once: what the first group starts.
std::vector<int32_t> litho(TestbedRun& run) {
    std::vector<int32_t> started;
    run.setStartObserver([&](int32_t group, const testbed::Job& job) {
        if (group == 0)
            started.insert(started.end(), job.lots.begin(), job.lots.end());
    });
    for (const int32_t route : {1, 1, 1, 2}) {
        NewLot lot;
        lot.process = route;
        lot.product = 1;
        lot.priority = 10;
        lot.wafers = 25;
        EXPECT_GT(run.enterLot(lot), 0);
    }
    run.simulate(10000);
    return started;
}

// The project's plug-in reads the data set's routes as run sheets numbered as their files and
// the tool groups' registered queues: type 2 takes first the lot with no next step, as the
// other group is busy. Its report prints each lot with its class and time waited.
TEST(TestbedPlugin, TheProjectsPluginReadsTheRunSheetsAndQueues) {
    const std::string project = engineFolder();
    auto own = pluginRun(twoGroups(0), "", 20000);
    EXPECT_EQ(litho(*own), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_STREQ(own->pluginReport(), "");
    EXPECT_EQ(litho(*pluginRun(twoGroups(2), project, 20000)), (std::vector<int32_t>{1, 4, 2, 3}));
    auto type1 = pluginRun(twoGroups(1), project, 20000);
    EXPECT_EQ(litho(*type1), (std::vector<int32_t>{1, 2, 3, 4}));
    const std::string report = type1->pluginReport();
    EXPECT_NE(report.find("Lot 2 with attribute 2 and waiting time 100 is ready for process in "
                          "toolset 0."),
              std::string::npos)
        << report;
}

// The example of the manual, unchanged, on a group of HV/LM: the lots it starts there are
// others than its own rule's, with fewer steps left.
TEST(TestbedPlugin, TheExampleChangesWhichLotsAGroupStarts) {
    READ_PUBLISHED_OR_SKIP(model, "SMT2020_HVLM");
    smt2020::Testbed chosen = *model;
    const auto group = std::find_if(chosen.tool_groups.begin(), chosen.tool_groups.end(),
                                    [](const auto& g) { return g.name == "Implant_128"; });
    ASSERT_NE(group, chosen.tool_groups.end());
    group->plugin_dispatch_type = 1;
    const auto index = static_cast<int32_t>(group - chosen.tool_groups.begin());
    struct Started {
        std::vector<int32_t> lots;
        double steps_left = 0;
    };
    const auto run = [&](const std::string& folder) {
        Started s;
        auto r = pluginRun(chosen, folder, 10 * 1440);
        r->setStartObserver([&](int32_t g, const testbed::Job& job) {
            if (g != index)
                return;
            s.lots.insert(s.lots.end(), job.lots.begin(), job.lots.end());
            s.steps_left += static_cast<double>(
                r->fab().state().routes()[static_cast<std::size_t>(job.route)].steps.size() -
                static_cast<std::size_t>(job.step));
        });
        r->simulate(10 * 1440);
        expectEveryLotAccountedFor(*r);
        s.steps_left /= static_cast<double>(std::max<std::size_t>(s.lots.size(), 1));
        return s;
    };
    const Started own = run("");
    const Started example = run(kQueueRule);
    ASSERT_GT(own.lots.size(), 100U);
    EXPECT_NE(example.lots, own.lots);
    EXPECT_LT(example.steps_left, own.steps_left);
}

// Taking the rule's own choice at every decision handed to the caller runs as without hand-off:
// the first option is the job choose() takes, and the plug-in is asked alike.
TEST(TestbedPlugin, TheFirstOptionIsThePluginsChoice) {
    const smt2020::Testbed model = everyGroupOnThePlugin(miniTestbed());
    const auto finishOrder = [](const TestbedRun& run) {
        std::vector<int32_t> order;
        for (int64_t i = 0; i < run.fab().finished(); ++i)
            order.push_back(run.fab().finishedLot(i));
        return order;
    };
    auto plain = pluginRun(model, kReverse, 20000);
    plain->simulate(20000);
    const std::vector<int32_t> expected = finishOrder(*plain);
    plain.reset();

    auto deciding = pluginRun(model, kReverse, 20000);
    deciding->handDecisions(std::vector<bool>(model.tool_groups.size(), true), true,
                            std::size_t(-1));
    int64_t decisions = 0;
    while (deciding->elapsedMinutes() < 20000) {
        if (deciding->decision() != nullptr) {
            ASSERT_TRUE(deciding->decide(0));
            ++decisions;
            continue;
        }
        deciding->simulate(20000);
    }
    EXPECT_GT(decisions, 100);
    ASSERT_GT(expected.size(), 20U);
    EXPECT_EQ(finishOrder(*deciding), expected);
}

// A plug-in that sorts slowly still lets the caller's window have its yield.
TEST(TestbedPlugin, YieldsAfterEverySlowSortRequest) {
    using namespace std::chrono_literals;
    using corvex_test::FakeClock;
    smt2020::Testbed model = twoGroups(1);
    model.routes[0].steps[1] = testbed::step(1, 1);
    model.orders.push_back(testbed::order(600, 1));
    corvex_test::YieldWatch watch;
    Options options;
    options.testbed = model.name;
    options.total_minutes = 100000;
    TestbedRun run(options, model, "", Messenger(watch.window(), &FakeClock::read));
    std::string error;
    ASSERT_TRUE(run.attachPlugin(model, kKeep, error)) << error;
    // Every ask of the first group is a sort of 20 ms.
    run.setDispatchObserver([](int32_t group, int32_t) {
        if (group == 0)
            FakeClock::now += 20ms;
    });
    const auto start = FakeClock::now;
    run.simulate(100000);
    EXPECT_EQ(run.outputCount(), 600);
    ASSERT_GE(FakeClock::now - start, 11s);
    EXPECT_LE(watch.largestGap(start, FakeClock::now), 50ms);
}

TEST(TestbedPlugin, AMissingPluginIsReported) {
    const smt2020::Testbed model = twoGroups(1);
    Options options;
    options.testbed = model.name;
    TestbedRun run(options, model, "", Messenger());
    std::string error;
    EXPECT_FALSE(run.attachPlugin(model, "/nonexistent/", error));
    EXPECT_NE(error.find("Could not load the dispatch plug-in"), std::string::npos) << error;
    EXPECT_EQ(run.plugin(), nullptr);
}

} // namespace
