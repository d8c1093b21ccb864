// Moves between locations, and the files' durations as distributions.
#include "models/smt2020/fab/transport.h"

#include "models/smt2020/fab/distributions.h"
#include "small_testbed.h"

#include <gtest/gtest.h>

namespace {

using namespace corvex;
using namespace corvex::testbed;

TEST(Distributions, TheUniformWidthSetting) {
    // The two figures are the mean and the width. Read as the whole width, 100 leaves 50 on each
    // side of 1000; read as half of it, 100 on each side.
    const smt2020::TimeSpec given{smt2020::TimeSpec::Kind::Uniform, 1000, 100};
    const struct {
        bool whole;
        Ticks low, high;
    } cases[] = {{true, 950, 1050}, {false, 900, 1100}};
    for (const auto& c : cases) {
        const Distribution d = toDistribution(given, c.whole);
        EXPECT_EQ(d.a, c.low);
        EXPECT_EQ(d.b, c.high);
        EXPECT_DOUBLE_EQ(d.mean(), 1000);
    }
    // The range 10 - 100 would begin below zero. The upper end comes down with the lower one, to
    // 20 instead of 110, which keeps the mean at 10.
    const Distribution clamped = toDistribution({smt2020::TimeSpec::Kind::Uniform, 10, 100}, false);
    EXPECT_EQ(clamped.a, 0) << "never below zero";
    EXPECT_EQ(clamped.b, 20);
}

TEST(Transport, MovesBetweenLocations) {
    smt2020::Testbed model = oneGroupTestbed();
    model.tool_groups.push_back(toolGroup("Delay_32", 400, "Delay"));
    model.tool_groups.back().location = "Delay";
    // Read as a whole width, 2500 ticks give 7500 - 1250 = 6250 up to 8750, the bounds of the loop
    // below.
    model.transports.push_back({"Fab", "Fab", {smt2020::TimeSpec::Kind::Uniform, 7500, 2500}});
    RandomStream rng(3);
    const TransportTable on(model, true, true);
    // The last argument switches transport off, which makes even the listed move take no time.
    const TransportTable off(model, true, false);
    EXPECT_DOUBLE_EQ(on.meanMinutes(0, 0), 7.5);
    EXPECT_EQ(on.sample(0, 1, rng), 0) << "into the delay places";
    EXPECT_EQ(on.sample(1, 0, rng), 0);
    EXPECT_EQ(off.sample(0, 0, rng), 0);
    for (int i = 0; i < 100; ++i) {
        const Ticks t = on.sample(0, 0, rng);
        ASSERT_GE(t, 6250);
        ASSERT_LE(t, 8750);
    }
}

} // namespace
