// Both published data sets over simulated years: the steady state after a year's warm-up,
// the downtime per area against the calendars and the paper's Table IV, and a fixed-seed
// fingerprint of 60 days pinned in tests/engine/golden. Each run takes seconds.
#include "fab_figures.h"
#include "models/smt2020/fab/testbed_fab.h"
#include "published_data.h"
#include "static_figures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using namespace corvex;
using namespace corvex::testbed;

constexpr Ticks kYear = minutesToTicks(365 * 1440);

class DataSetYears : public testing::TestWithParam<const char*> {};

struct AreaTimes {
    double capacity = 0, down = 0, maintenance = 0;
};

std::map<std::string, AreaTimes> areaTimes(const TestbedFab& fab, const smt2020::Testbed& model) {
    std::map<std::string, AreaTimes> areas;
    for (int32_t g = 0; g < fab.groupCount(); ++g) {
        const ToolTimes t = fab.groupTimes(g);
        AreaTimes& a = areas[model.tool_groups[static_cast<std::size_t>(g)].area];
        a.capacity += static_cast<double>(t.capacity);
        a.down += static_cast<double>(t.down);
        a.maintenance += static_cast<double>(t.maintenance);
    }
    return areas;
}

// Over the second year: lots out at the release rate, Little's law, no lot lost, and each
// area down as its calendars say.
TEST_P(DataSetYears, SecondYearIsASteadyState) {
    READ_PUBLISHED_OR_SKIP(model, GetParam());
    Settings settings;
    settings.warmup = kYear;
    TestbedFab fab(*model, settings);
    fab.runUntil(kYear);
    const int64_t released_before = fab.released();
    const auto before = areaTimes(fab, *model);
    fab.runUntil(2 * kYear);
    const auto after = areaTimes(fab, *model);
    const results::Flow& window = fab.results().window();

    EXPECT_EQ(fab.released(), fab.finished() + fab.scrapped() + fab.wip());
    const auto released = static_cast<double>(fab.released() - released_before);
    EXPECT_EQ(window.lots_in, fab.released() - released_before);
    EXPECT_NEAR(static_cast<double>(window.lots_out) / released, 1.0, 0.02);
    const double lots_per_minute = static_cast<double>(window.lots_out) / (365.0 * 1440);
    EXPECT_NEAR(fab.results().meanWip(fab.now()) / (lots_per_minute * meanCycleMinutes(fab, kYear)),
                1.0, 0.03);

    for (const smt2020::AreaDowntime& expected : smt2020::downtimeByArea(*model)) {
        if (expected.breakdown + expected.maintenance == 0)
            continue; // the delay places
        SCOPED_TRACE(expected.area);
        const AreaTimes& a = after.at(expected.area);
        const AreaTimes& b = before.at(expected.area);
        const double capacity = a.capacity - b.capacity;
        const double down = a.down - b.down, maintenance = a.maintenance - b.maintenance;
        const double availability = 100 * (1 - (down + maintenance) / capacity);
        const double share = 100 * maintenance / (down + maintenance);
        EXPECT_NEAR(availability, 100 * expected.availability(), 2.0);
        EXPECT_NEAR(share, 100 * expected.maintenanceShareOfDowntime(), 2.0);
        if (std::string(GetParam()) != "SMT2020_LVHM")
            continue; // the table is LV/HM's
        for (const smt2020::AreaCase& paper : smt2020::kPaperTableIV)
            if (expected.area == paper.area) {
                EXPECT_NEAR(availability, paper.availability_percent, 2.0);
                EXPECT_NEAR(share, paper.maintenance_share_percent, 2.0);
            }
    }
}

// 60 days at the default seed: what a change in behaviour moves. After an intended change,
// run with CORVEX_UPDATE_GOLDEN=1 and review the difference.
TEST_P(DataSetYears, SixtyDaysRepeatTheirFingerprint) {
    READ_PUBLISHED_OR_SKIP(model, GetParam());
    TestbedFab fab(*model, {});
    fab.runUntil(minutesToTicks(60 * 1440));
    uint64_t hash = 1469598103934665603ull; // FNV-1a over each finished lot and its finish
    for (int32_t n = 1; n <= fab.lotCount(); ++n) {
        const LotInfo lot = fab.lot(n);
        if (lot.state != LotInfo::State::Done)
            continue;
        for (const int64_t v : {static_cast<int64_t>(n), lot.finish})
            for (int byte = 0; byte < 8; ++byte)
                hash =
                    (hash ^ ((static_cast<uint64_t>(v) >> (8 * byte)) & 0xFF)) * 1099511628211ull;
    }
    std::ostringstream text;
    text << "events " << fab.events() << "\nlot_steps " << fab.lotSteps() << "\nreleased "
         << fab.released() << "\nfinished " << fab.finished() << "\nwip " << fab.wip()
         << "\nmean_cycle_minutes " << static_cast<int64_t>(meanCycleMinutes(fab))
         << "\ntime_limit_violations " << fab.results().timeLimitViolations() << "\nfinish_hash "
         << std::hex << hash << "\n";
    const std::string golden =
        std::string(CORVEX_GOLDEN_DIR) + "/testbed_" + GetParam() + "_60_days.txt";
    if (std::getenv("CORVEX_UPDATE_GOLDEN")) {
        std::ofstream(golden, std::ios::binary) << text.str();
        GTEST_SKIP() << "stored " << golden;
    }
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << golden;
    std::stringstream stored;
    stored << in.rdbuf();
    EXPECT_EQ(text.str(), stored.str()) << "the run differs from " << golden;
}

INSTANTIATE_TEST_SUITE_P(Published, DataSetYears, testing::Values("SMT2020_HVLM", "SMT2020_LVHM"));

} // namespace
