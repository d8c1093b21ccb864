// The engine with the Tesmarin plug-in: it hands over its real queues, and takes the lot the
// rule puts first.
#include "fab_files.h"
#include "models/demo/fab.h"
#include "small_fab.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace corvex;

struct PluginFab {
    explicit PluginFab(int32_t dispatch_type, int32_t minutes_per_lot, bool attach = true) {
        ToolsetSpec t;
        t.name = "litho";
        t.machines = 1;
        t.dispatch_type = dispatch_type;
        ToolsetSpec next = t;
        next.name = "etch";
        next.dispatch_type = 0;
        Options o;
        o.total_minutes = 100000;
        o.use_plugin = true;
        const std::vector<StepSpec> steps{{0, minutes_per_lot * kTicksPerMinute, 0, 0},
                                          {1, kTicksPerMinute, 0, 0}};
        fab = std::make_unique<Fab>(o, FabModel{{t, next}, {}, {{1, steps}}}, "", "", Messenger());
        std::string error;
        loaded = attach && fab->attachPlugin(engineFolder(), error);
        EXPECT_EQ(loaded, attach) << error;
        fab->setDispatchObserver([this](int32_t toolset, int32_t lot) {
            if (toolset == 0)
                taken.push_back(lot);
        });
    }

    void enter(std::initializer_list<int32_t> attributes) {
        for (int32_t a : attributes) {
            NewLot l;
            l.process = 1;
            l.attribute = a;
            fab->enterLot(l);
        }
    }

    std::unique_ptr<Fab> fab;
    bool loaded = false;
    std::vector<int32_t> taken;
};

TEST(PluginDispatch, TypeOneTakesTheLowestAttributeAndTheReportShowsTheRealQueue) {
    PluginFab p(1, 100);
    ASSERT_TRUE(p.loaded);
    p.enter({5, 3, 9, 1, 3});
    p.fab->simulate(1000);
    EXPECT_EQ(p.taken, (std::vector<int32_t>{1, 4, 2, 5, 3}));
    const std::string report = p.fab->pluginReport();
    EXPECT_NE(report.find("\nPrintout of prio 0 list at 100.\n2   3\n3   9\n4   1\n5   3\n"
                          "Lot 2 with attribute 3 and waiting time 100 is ready for process in "
                          "toolset 0.\n\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Lot 4 with attribute 1 and waiting time 100 is ready for process in "
                          "toolset 0.\n"),
              std::string::npos);
}

TEST(PluginDispatch, TypeOnePutsLongWaitersFirst) {
    PluginFab p(1, 600);
    ASSERT_TRUE(p.loaded);
    p.enter({0, 7, 7});
    p.fab->simulate(1100);
    p.enter({1}); // lot 4: a better attribute, but lot 3 will have waited 1200 minutes
    p.fab->simulate(5000);
    EXPECT_EQ(p.taken, (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST(PluginDispatch, EngineOrderWithoutAPluginRule) {
    PluginFab p(0, 100);
    ASSERT_TRUE(p.loaded);
    p.enter({5, 3, 9, 1});
    p.fab->simulate(1000);
    EXPECT_EQ(p.taken, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_STREQ(p.fab->pluginReport(), "");
}

TEST(PluginDispatch, WithoutThePluginARuleToolsetKeepsEngineOrder) {
    PluginFab p(1, 100, false);
    p.enter({5, 3, 9, 1});
    p.fab->simulate(1000);
    EXPECT_EQ(p.taken, (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST(PluginDispatch, AMissingPluginIsReported) {
    PluginFab p(1, 100, false);
    std::string error;
    EXPECT_FALSE(p.fab->attachPlugin("/nonexistent/", error));
    EXPECT_NE(error.find("Could not load the dispatch plug-in"), std::string::npos) << error;
}

// One-machine toolsets: toolset 0 orders its queue by dispatch type 2, the others keep engine
// order; the lots that toolset 0 takes are recorded.
struct TypeTwoFab {
    TypeTwoFab(int32_t toolsets, std::vector<std::pair<int32_t, std::vector<StepSpec>>> routes,
               const std::string& folder = "") {
        std::vector<ToolsetSpec> specs;
        for (int32_t t = 0; t < toolsets; ++t) {
            ToolsetSpec toolset;
            toolset.name = std::string(1, static_cast<char>('a' + t));
            toolset.machines = 1;
            toolset.dispatch_type = t == 0 ? 2 : 0;
            specs.push_back(toolset);
        }
        Options o;
        o.total_minutes = 10000;
        o.use_plugin = true;
        fab = std::make_unique<Fab>(o, FabModel{specs, {}, std::move(routes)}, folder, folder,
                                    Messenger());
        std::string error;
        loaded = fab->attachPlugin(engineFolder(), error);
        EXPECT_TRUE(loaded) << error;
        fab->setDispatchObserver([this](int32_t toolset, int32_t lot) {
            if (toolset == 0)
                taken.push_back(lot);
        });
    }
    void enter(int32_t process, int32_t step = 0) {
        NewLot l;
        l.process = process;
        l.step = step;
        fab->enterLot(l);
    }

    std::unique_ptr<Fab> fab;
    bool loaded = false;
    std::vector<int32_t> taken;
};

constexpr int64_t kMinute = kTicksPerMinute;

TEST(PluginDispatch, TypeTwoPrefersLotsWhoseNextToolsetIsEmpty) {
    // Toolset 0 feeds toolset 1 (step 1) for process 1 and ends process 2 there.
    TypeTwoFab p(2, {{1, {{0, 100 * kMinute, 0, 0}, {1, 1000 * kMinute, 0, 0}}},
                     {2, {{0, 100 * kMinute, 0, 0}}}});
    ASSERT_TRUE(p.loaded);
    for (int32_t process : {1, 1, 1, 2})
        p.enter(process);
    p.fab->simulate(10000);
    // At 100 lots 2 and 3 have a next step, lot 4 ends at this toolset and goes first.
    EXPECT_EQ(p.taken, (std::vector<int32_t>{1, 4, 2, 3}));
}

TEST(PluginDispatch, ALoadedRunSheetReachesThePlugin) {
    // Toolset 0 feeds toolset 1 for process 1 and toolset 2 for process 2, whose run sheet is
    // loaded after the plug-in: only the plug-in's fresh copy knows where it goes next.
    corvex_test::TempFolder in;
    in.write("2.rs", corvex_test::runSheet({{0, "100"}, {2, "1000"}}));
    TypeTwoFab p(3, {{1, {{0, 100 * kMinute, 0, 0}, {1, 1000 * kMinute, 0, 0}}}}, in.path());
    ASSERT_TRUE(p.loaded);
    ASSERT_EQ(p.fab->loadRunSheet(2), 0);
    p.enter(1);
    p.enter(1);
    p.enter(2);
    p.enter(1, 1);
    p.enter(1, 1);
    p.fab->simulate(10000);
    // At 100 toolset 1 has lots waiting and toolset 2 none: lot 3 goes before lot 2.
    EXPECT_EQ(p.taken, (std::vector<int32_t>{1, 3, 2}));
}

TEST(PluginDispatch, YieldsAfterEverySlowSortRequest) {
    using namespace std::chrono_literals;
    using corvex_test::FakeClock;
    corvex_test::YieldWatch watch;
    ToolsetSpec litho;
    litho.name = "litho";
    litho.dispatch_type = 1;
    ToolsetSpec etch;
    etch.name = "etch";
    Options o;
    o.total_minutes = 100000;
    o.use_plugin = true;
    Fab fab(o, FabModel{{litho, etch}, {}, {{1, {{0, kMinute, 0, 0}, {1, kMinute, 0, 0}}}}}, "", "",
            Messenger(watch.window(), &FakeClock::read));
    std::string error;
    ASSERT_TRUE(fab.attachPlugin(engineFolder(), error)) << error;
    for (int i = 0; i < 600; ++i) {
        NewLot l;
        l.process = 1;
        fab.enterLot(l);
    }
    // Every lot that litho takes after the first was chosen by a sort of 20 ms.
    fab.setDispatchObserver([](int32_t toolset, int32_t) {
        if (toolset == 0)
            FakeClock::now += 20ms;
    });
    const auto start = FakeClock::now;
    fab.simulate(100000);
    EXPECT_EQ(fab.outputCount(), 600);
    ASSERT_GE(FakeClock::now - start, 11s);
    const auto largest = watch.largestGap(start, FakeClock::now);
    EXPECT_LE(largest, 50ms) << std::chrono::duration<double, std::milli>(largest).count() << " ms";
}

} // namespace
