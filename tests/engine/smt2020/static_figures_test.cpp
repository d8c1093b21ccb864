// The figures of the small data set, worked out by hand from its files.
#include "mini_data_set.h"
#include "static_figures.h"
#include "testbed_readers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvex::smt2020 {
namespace {

class MiniFigures : public testing::Test {
protected:
    void SetUp() override {
        const DataSetFolder folder(miniDataSet());
        testbed = readTestbed(folder.path());
    }
    Testbed testbed;
};

TEST_F(MiniFigures, ProcessTimeOfAStep) {
    const std::vector<Step>& steps = testbed.routes[0].steps;
    EXPECT_DOUBLE_EQ(meanProcessMinutes(steps[0], 25), 100.0);          // per batch
    EXPECT_DOUBLE_EQ(meanProcessMinutes(steps[1], 25), 2.0 + 24 * 1.5); // cascading wafers
    EXPECT_DOUBLE_EQ(meanProcessMinutes(steps[3], 25), 30.0);           // per lot
    Step plain_piece = steps[1];
    plain_piece.piece_interval = 0;
    EXPECT_DOUBLE_EQ(meanProcessMinutes(plain_piece, 25), 50.0);
}

// Step 1: 100 + 2 load and unload, no move before the first step. Step 2: 38 + 2 + 7.5
// transport. Step 3 waits 60 at location Delay, to which no move takes time. Step 4, done by
// half the lots: (30 + 2 + 0, coming from Delay) / 2. Step 5: 10 + 2, and a move of 7.5 for
// the half that did step 4 at Fab.
TEST_F(MiniFigures, RawProcessTimeWeightsSamplingAndMovesFromTheLastDoneStep) {
    EXPECT_DOUBLE_EQ(rawProcessMinutes(testbed, 0, 25), 102.0 + 47.5 + 60.0 + 16.0 + (12.0 + 3.75));
}

TEST_F(MiniFigures, WaferRatesFollowTheOrders) {
    const double per_minute = 25.0 / 120.0 + 2 * 25.0 / 1440.0;
    const std::vector<double> rates = waferRates(testbed);
    ASSERT_EQ(rates.size(), 4u);
    EXPECT_DOUBLE_EQ(rates[0], per_minute);
    EXPECT_DOUBLE_EQ(rates[1], 1.5 * per_minute); // step 2, and step 4 for half the lots
    EXPECT_DOUBLE_EQ(rates[2], per_minute);
}

// Diffusion: 24 h of maintenance every 30 days. Implant: breakdowns 600 / (10080 + 600) on
// both groups; Implant_1's 8 h every 2000 wafers, at its rate shared by its 2 tools, count
// for 2 of the area's 3 tools.
TEST_F(MiniFigures, DowntimeByArea) {
    const auto areas = downtimeByArea(testbed);
    auto area = [&](const std::string& name) {
        return *std::find_if(areas.begin(), areas.end(),
                             [&](const AreaDowntime& a) { return a.area == name; });
    };
    const AreaDowntime diffusion = area("Diffusion");
    EXPECT_EQ(diffusion.tools, 3);
    EXPECT_DOUBLE_EQ(diffusion.breakdown, 0.0);
    EXPECT_DOUBLE_EQ(diffusion.maintenance, 24.0 / (30 * 24));
    EXPECT_DOUBLE_EQ(diffusion.maintenanceShareOfDowntime(), 1.0);

    const double per_minute = 25.0 / 120.0 + 2 * 25.0 / 1440.0;
    const double implant_1 = 480.0 * (1.5 * per_minute / 2) / 2000;
    const AreaDowntime implant = area("Implant");
    EXPECT_EQ(implant.tools, 3);
    EXPECT_DOUBLE_EQ(implant.breakdown, 600.0 / 10680.0);
    EXPECT_DOUBLE_EQ(implant.maintenance, 2 * implant_1 / 3);
    EXPECT_DOUBLE_EQ(implant.availability(), 1.0 - 600.0 / 10680.0 - 2 * implant_1 / 3);
    EXPECT_DOUBLE_EQ(area("Delay_1").availability(), 1.0);
}

} // namespace
} // namespace corvex::smt2020
