// A data set keeps the yield promise however many tools its groups have: ten batching groups
// of 999 tools, where a lot that arrives while too few wait for a batch finds no job for any;
// and however many lots one release brings.
#include "models/smt2020/testbed_run.h"
#include "small_fab.h"
#include "testbed/small_testbed.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace corvex;
using namespace corvex::testbed;
using corvex_test::FakeClock;
using corvex_test::YieldWatch;

TEST(TestbedYields, ManyToolsOfBatchingGroupsHoldNoYieldBack) {
    using namespace std::chrono_literals;
    smt2020::Testbed model = oneGroupTestbed(0);
    model.tool_groups.clear();
    for (int32_t g = 0; g < 10; ++g) {
        model.tool_groups.push_back(toolGroup("Diffusion_" + std::to_string(g), 999, "Diffusion"));
        smt2020::Step s = step(g, 10, smt2020::Step::Per::Batch);
        s.batch_min_wafers = 100;
        s.batch_max_wafers = 150;
        model.routes[0].steps.push_back(s);
    }
    constexpr int32_t kLots = 24000; // 200 a minute
    model.orders.push_back(order(kLots, 0.005));
    Options options;
    options.testbed = "small";
    options.total_minutes = 200000; // slices of an hour: a percent is longer
    YieldWatch watch;
    TestbedRun run(options, model, "", Messenger(watch.window(), &FakeClock::read));
    // An ask costs 5 us and 1 us for each lot in the queue, as a look through it would.
    int64_t asks = 0;
    run.setDispatchObserver([&](int32_t group, int32_t) {
        ++asks;
        FakeClock::now += 5us + 1us * run.bufferSize(group);
    });
    const auto start = FakeClock::now;
    EXPECT_EQ(run.simulate(120), 120);
    ASSERT_GE(FakeClock::now - start, 500ms);
    EXPECT_GT(run.outputCount(), 0);
    // A lot that arrives asks once for each kind of free tool, not once for each tool; so does
    // a tool that has finished a batch.
    EXPECT_LT(asks, 2 * 10 * kLots);
    EXPECT_GT(watch.yields(), 3u);
    EXPECT_LE(watch.largestGap(start, FakeClock::now), 50ms);
}

// A thousand lots in one release, each asking 999 free tools that cannot form a batch: one
// event of half a second, which yields between its lots.
TEST(TestbedYields, AReleaseOfAThousandLotsYieldsBetweenThem) {
    using namespace std::chrono_literals;
    smt2020::Testbed model = oneGroupTestbed(0);
    model.tool_groups = {toolGroup("Diffusion", 999, "Diffusion")};
    smt2020::Step s = step(0, 10, smt2020::Step::Per::Batch);
    s.batch_min_wafers = 30000; // more than the release brings
    s.batch_max_wafers = 30000;
    model.routes[0].steps.push_back(s);
    smt2020::Order o = order(1, 60);
    o.lots_per_release = 1000;
    model.orders.push_back(o);
    Options options;
    options.testbed = "small";
    options.total_minutes = 1000;
    YieldWatch watch;
    TestbedRun run(options, model, "", Messenger(watch.window(), &FakeClock::read));
    run.setDispatchObserver(
        [&](int32_t group, int32_t) { FakeClock::now += 5us + 1us * run.bufferSize(group); });
    const auto start = FakeClock::now;
    EXPECT_EQ(run.simulate(10), 10);
    ASSERT_EQ(run.bufferSize(0), 1000);
    ASSERT_GE(FakeClock::now - start, 500ms);
    EXPECT_GT(watch.yields(), 9u);
    EXPECT_LE(watch.largestGap(start, FakeClock::now), 50ms);
}

} // namespace
