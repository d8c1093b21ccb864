/*
 * Checks the scale and red mark of the gauges, the fill and placing of the bars and the tool tip
 * text against hand-worked values. The scale tests feed one GaugeScale several updates in a row:
 * its scale is the average of the highest levels of the last ten updates, counted as at least 1
 * apiece, and is then raised by bars standing above it. An expected scale or red bar therefore
 * depends on the order of the updates before it. The remaining tests call free functions that take
 * all they need as arguments.
 */
#include "PlotBuff/gauge_scale.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

using gauges::GaugeScale;
using gauges::kNoBar;

namespace {

using Levels = std::array<int32_t, gauges::kMaxBars>;

// At most kMaxBars values may be given, since the copy does not check the array's size; the bars
// after them stay at 0.
Levels levels(std::initializer_list<int32_t> first) {
    Levels all{};
    std::copy(first.begin(), first.end(), all.begin());
    return all;
}

struct After {
    int32_t scale;
    int32_t red;
};

struct Case {
    const char* name;
    int32_t bars;
    std::vector<Levels> updates;
    std::vector<After> expected; // one per update
};

TEST(GaugeScale, ScaleAndRedMarkAfterEachUpdate) {
    // Third case traced: the highest levels are 5, 12 and 1. Update 2 averages 5 and 12 to 8, bar
    // 0 raises that to 10 and bar 2 to 12, so bar 2 is red. Update 3 averages 18 / 3 = 6, no bar
    // is higher, and the mark stays on bar 2. A first update is its own average and marks no bar.
    // The last case needs a sum wider than 32 bits.
    const std::vector<Case> cases{
        {"all levels zero", 3, {levels({}), levels({})}, {{1, kNoBar}, {1, kNoBar}}},
        {"5 and 3 then 10 and 3", 2, {levels({5, 3}), levels({10, 3})}, {{5, kNoBar}, {10, 0}}},
        {"the scan raises the scale bar by bar, the last to rise is red",
         3,
         {levels({5, 3, 0}), levels({10, 3, 12}), levels({1, 1, 1})},
         {{5, kNoBar}, {12, 2}, {6, 2}}},
        {"bar 1 turns red when it is the first to rise",
         2,
         {levels({0, 0}), levels({0, 5})},
         {{1, kNoBar}, {5, 1}}},
        {"a bar equal to the scale does not rise",
         2,
         {levels({3, 0}), levels({5, 5})},
         {{3, kNoBar}, {5, 0}}},
        {"no bars: levels are not looked at",
         0,
         {levels({50}), levels({70})},
         {{1, kNoBar}, {1, kNoBar}}},
        {"one bar: the level beside it is not looked at",
         1,
         {levels({5, 99}), levels({10, 99})},
         {{5, kNoBar}, {10, 0}}},
        {"negative levels count as empty", 2, {levels({-4, -1})}, {{1, kNoBar}}},
        {"ten of the largest levels do not overflow the average", 1,
         std::vector<Levels>(11, levels({std::numeric_limits<int32_t>::max()})),
         std::vector<After>(11, After{std::numeric_limits<int32_t>::max(), kNoBar})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GaugeScale scale(c.bars);
        // Leaves the test before expected[i] could be read past its end.
        ASSERT_EQ(c.updates.size(), c.expected.size());
        for (std::size_t i = 0; i < c.updates.size(); ++i) {
            scale.update(c.updates[i]);
            EXPECT_EQ(scale.scale(), c.expected[i].scale) << "update " << i + 1;
            EXPECT_EQ(scale.highlighted(), c.expected[i].red) << "update " << i + 1;
        }
    }
}

TEST(GaugeScale, StartsAtScaleOneWithoutARedBar) {
    const GaugeScale scale(16);
    EXPECT_EQ(scale.bars(), 16);
    EXPECT_EQ(scale.scale(), 1);
    EXPECT_EQ(scale.highlighted(), kNoBar);
    EXPECT_EQ(scale.updates(), 0);
}

TEST(GaugeScale, CountsOutsideTheBarsAreTakenAsTheNearestBound) {
    EXPECT_EQ(GaugeScale(300).bars(), 256);
    EXPECT_EQ(GaugeScale(256).bars(), 256);
    EXPECT_EQ(GaugeScale(-5).bars(), 0);
}

TEST(GaugeScale, TheEleventhUpdateReplacesTheFirstInTheHistory) {
    GaugeScale scale(1);
    scale.update(levels({100}));
    for (int i = 2; i <= 10; ++i)
        scale.update(levels({0}));
    // (100 + 9 * 1) / 10: the first update still counts.
    EXPECT_EQ(scale.scale(), 10);
    scale.update(levels({0}));
    // The eleventh replaced the 100: ten ones.
    EXPECT_EQ(scale.scale(), 1);
    scale.update(levels({21}));
    // The twelfth replaced the second: (9 * 1 + 21) / 10 = 3, then bar 0 rises to 21.
    EXPECT_EQ(scale.scale(), 21);
    EXPECT_EQ(scale.highlighted(), 0);
    EXPECT_EQ(scale.updates(), 12);
}

TEST(GaugeScale, MaximumLabelIsDueAtUpdates1And11And21) {
    GaugeScale scale(2);
    std::vector<int> due;
    // The return value follows the count of updates, not the levels, which rise here each time.
    for (int update = 1; update <= 25; ++update)
        if (scale.update(levels({update, 0})))
            due.push_back(update);
    EXPECT_EQ(due, (std::vector<int>{1, 11, 21}));
}

TEST(GaugeFill, IsTheShareOfTheInsideHeight) {
    struct FillCase {
        int32_t position, maximum, height, fill;
    };
    // Fractions are cut off: 148 * 3 / 7 = 63.4 gives 63. Positions outside 0 to maximum are
    // clamped, and a maximum of 0 gives 0 instead of a division by zero. The product in the last
    // case does not fit in 32 bits.
    const std::array<FillCase, 8> cases{
        {{0, 1, 148, 0},
         {1, 1, 148, 148},
         {5, 10, 148, 74},
         {3, 7, 148, 63},
         {11, 10, 148, 148},
         {-1, 10, 148, 0},
         {5, 0, 148, 0},
         {std::numeric_limits<int32_t>::max() - 1, std::numeric_limits<int32_t>::max(), 148, 147}}};
    for (const auto& c : cases)
        EXPECT_EQ(gauges::fillHeight(c.position, c.maximum, c.height), c.fill)
            << c.position << " of " << c.maximum;
}

TEST(GaugeLayout, WindowWidthBarPlacesAndToolsetLabel) {
    struct LayoutCase {
        int32_t bars, width, lastBarLeft, toolsetLeft;
    };
    // The figures follow width = 100 + 16 * bars, left of bar i = 48 + 16 * i and label left =
    // (width - 34) / 2: 16 bars give 356, 288 and 161.
    const std::array<LayoutCase, 4> cases{
        {{0, 100, 0, 33}, {1, 116, 48, 41}, {16, 356, 288, 161}, {256, 4196, 4128, 2081}}};
    for (const auto& c : cases) {
        EXPECT_EQ(gauges::windowWidth(c.bars), c.width) << c.bars;
        if (c.bars > 0) {
            EXPECT_EQ(gauges::barLeft(c.bars - 1), c.lastBarLeft) << c.bars;
        }
        EXPECT_EQ(gauges::toolsetLabelLeft(c.width), c.toolsetLeft) << c.bars;
    }
    EXPECT_EQ(gauges::toolsetLabelLeft(101), 33); // halved toward zero
}

TEST(GaugeLayout, NarrowsThenScrollsWhereTheDesignedWindowIsTooWide) {
    struct ScrollCase {
        const char* name;
        int32_t bars, freeWidth, numberWidth;
        int32_t pitch, windowWidth;
        bool scrolls;
        int32_t numberEvery;
    };
    // The pitch is (free width - 100) / bars, kept between 6 and 16: 1180 / 106 gives 11 and a
    // width of 100 + 11 * 106 = 1266. With 256 bars even a pitch of 6 needs 1636, so the window
    // takes the free 1280 and scrolls. Numbers 18 wide do not fit a pitch of 11, hence one under
    // every second bar.
    const std::vector<ScrollCase> cases{
        {"designed where it fits", 16, 1280, 12, 16, 356, false, 1},
        {"designed when the screen is unknown", 256, 0, 12, 16, 4196, false, 1},
        {"designed width exactly the free width", 10, 260, 12, 16, 260, false, 1},
        {"three-digit numbers under every second bar", 106, 1920, 18, 16, 1796, false, 2},
        {"narrower bars on a smaller screen", 106, 1280, 18, 11, 1266, false, 2},
        {"the narrowest bars, then scrolled", 256, 1280, 18, 6, 1280, true, 5},
        {"scrolled on a narrow screen", 106, 600, 18, 6, 600, true, 5},
        {"no bars", 0, 50, 6, 16, 100, false, 1},
    };
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(c.name);
        const gauges::GaugeLayout layout = gauges::gaugeLayout(c.bars, c.freeWidth, c.numberWidth);
        EXPECT_EQ(layout.pitch, c.pitch);
        // One wider than the pitch, so neighbouring bars overlap by one pixel.
        EXPECT_EQ(layout.barWidth(), c.pitch + 1);
        EXPECT_EQ(layout.windowWidth, c.windowWidth);
        EXPECT_EQ(layout.scrolls, c.scrolls);
        EXPECT_EQ(layout.numberEvery, c.numberEvery);
        if (!layout.scrolls) {
            EXPECT_LE(layout.barLeft(c.bars) + 52, layout.windowWidth);
        }
    }
}

TEST(GaugeToolTip, NamesTheToolsetItsGroupAndItsLevel) {
    // The singular is used for 1 alone, so 0 reads as lots; an empty group drops out together with
    // its space.
    EXPECT_EQ(gauges::gaugeToolTip(3, "diffusion", 12), "Toolset 3 diffusion: 12 lots in buffer");
    EXPECT_EQ(gauges::gaugeToolTip(105, "", 1), "Toolset 105: 1 lot in buffer");
    EXPECT_EQ(gauges::gaugeToolTip(0, "Delay_32", 0), "Toolset 0 Delay_32: 0 lots in buffer");
}

} // namespace
