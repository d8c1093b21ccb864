/*
 * Checks the window placement arithmetic on plain rectangles, with no real window or screen.
 * Tables of cases give a screen, the rectangles already taken and the exact place expected. Where
 * room exists, the tests also check the rules behind the numbers: no overlap with windows to be
 * kept clear and no edge beyond the screen. The expected places leave a gap of 8 between
 * neighbours.
 */
#include "window_placement.h"

#include <gtest/gtest.h>

#include <vector>

using placement::Point;
using placement::Rect;

namespace {

constexpr Rect kScreen{0, 0, 1920, 1040};
// The main window at its designed place and the control panel beside it.
constexpr Rect kMain{106, 96, 520, 420};
// The right edge is 634 + 489 = 1123, so the next free column with the gap of 8 is 1131, as the
// first case expects.
constexpr Rect kPanel{634, 96, 489, 444};

TEST(FreePlace, CoversNoOtherWindowWhereThereIsRoom) {
    struct Case {
        const char* name;
        int32_t width, height;
        Rect screen;
        std::vector<Rect> taken;
        Point expected;
    };
    // In the second case a place beside the third window would start at 1131 + 356 + 8 = 1495 and
    // end at 2085, past 1920; below it the top is 96 + 246 + 8 = 350. In the third, the left is
    // 1280 - 700 = 580 and the top 540 + 8 = 548.
    const std::vector<Case> cases{
        {"beside the control panel, at its top", 356, 246, kScreen, {kMain, kPanel}, {1131, 96}},
        {"below the window placed before when the side is too narrow",
         590,
         401,
         kScreen,
         {kMain, kPanel, {1131, 96, 356, 246}},
         {1131, 350}},
        {"below, moved left to stay on a narrow screen",
         700,
         246,
         {0, 0, 1280, 1024},
         {kMain, kPanel},
         {580, 548}},
        {"nothing open: the top left of the screen", 300, 200, kScreen, {}, {0, 0}},
        {"on a screen that does not start at 0",
         300,
         200,
         {1920, 0, 1280, 1024},
         {{1920, 0, 600, 500}},
         {2528, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Point place = placement::freePlace(c.width, c.height, c.screen, c.taken);
        EXPECT_EQ(place, c.expected) << place.x << ", " << place.y;
        const Rect window{place.x, place.y, c.width, c.height};
        for (const Rect& other : c.taken)
            EXPECT_FALSE(placement::overlap(window, other));
        EXPECT_GE(window.left, c.screen.left);
        EXPECT_LE(window.right(), c.screen.right());
        EXPECT_LE(window.bottom(), c.screen.bottom());
    }
}

TEST(FreePlace, WithoutRoomCoversAsLittleAsPossibleAndStaysOnTheScreen) {
    const Rect screen{0, 0, 800, 600};
    const std::vector<Rect> taken{{0, 0, 500, 600}};
    // At the right edge, 800 - 400 = 400, the window still covers a strip 100 wide of the taken
    // rectangle; further left it would cover more.
    const Point place = placement::freePlace(400, 300, screen, taken);
    EXPECT_EQ(place, (Point{400, 0}));

    // Larger than the screen: its top left corner stays visible.
    EXPECT_EQ(placement::freePlace(4196, 246, screen, taken), (Point{0, 0}));
}

TEST(Overlap, TouchingEdgesDoNotOverlap) {
    const Rect a{0, 0, 10, 10};
    // Columns and rows 9 to 10 are shared here. The next two rectangles start exactly at 10 and
    // share nothing, and an empty rectangle overlaps nothing.
    EXPECT_TRUE(placement::overlap(a, {9, 9, 10, 10}));
    EXPECT_FALSE(placement::overlap(a, {10, 0, 10, 10}));
    EXPECT_FALSE(placement::overlap(a, {0, 10, 10, 10}));
    EXPECT_FALSE(placement::overlap(a, {0, 0, 0, 0}));
}

TEST(PlaceWindow, NeverOverTheKeptWindowsWhileTheScreenHasRoom) {
    using placement::Rect;
    using placement::Size;
    // The main window at its designed place and the control panel beside it, on a small
    // screen without frames, where they were once covered.
    const Rect small{0, 0, 1280, 800};
    // The bottoms are 96 + 379 = 475 and 96 + 444 = 540, so the free strips start at 483 and 548
    // once the gap is added.
    const std::vector<Rect> kept{{106, 96, 488, 379}, {600, 96, 490, 444}};
    struct Case {
        const char* name;
        Rect screen;
        Size wanted, minimum;
        std::vector<Rect> others;
        Rect expected;
    };
    // The chart keeps its width of 590 but shrinks to 800 - 483 = 317 high, still above its
    // minimum of 260. The gauges start at 590 + 8 = 598 and get 1280 - 598 = 682 of width. In the
    // last case wanted and minimum size are equal, so shrinking is no way out.
    const std::vector<Case> cases{
        {"the chart smaller, below the main window",
         small,
         {590, 401},
         {360, 260},
         {},
         {0, 483, 590, 317}},
        {"the gauges narrower, clear of the chart too",
         small,
         {1796, 246},
         {300, 246},
         {{0, 483, 590, 317}},
         {598, 548, 682, 246}},
        {"whole where it fits",
         {0, 0, 1920, 1080},
         {590, 401},
         {360, 260},
         {},
         {1098, 96, 590, 401}},
        {"over another monitoring window rather than a kept one",
         small,
         {400, 300},
         {400, 300},
         {{0, 483, 1280, 317}},
         {0, 483, 400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect window = placement::placeWindow(c.wanted, c.minimum, c.screen, kept, c.others);
        EXPECT_EQ(window, c.expected)
            << window.left << ", " << window.top << ", " << window.width << " x " << window.height;
        for (const Rect& other : kept)
            EXPECT_FALSE(placement::overlap(window, other));
        EXPECT_GE(window.left, c.screen.left);
        EXPECT_GE(window.top, c.screen.top);
        EXPECT_LE(window.right(), c.screen.right());
        EXPECT_LE(window.bottom(), c.screen.bottom());
        EXPECT_GE(window.width, c.minimum.width);
        EXPECT_GE(window.height, c.minimum.height);
    }
    // No room for even the minimum beside the kept windows: on the screen, covering least.
    const Rect tiny = placement::placeWindow({300, 300}, {300, 300}, {0, 0, 500, 400}, kept, {});
    EXPECT_EQ(tiny.width, 300);
    EXPECT_LE(tiny.right(), 500);
}

// A main window at its designed place on a small screen leaves no room for the panel, the
// chart and the gauges side by side; in the screen's corner it does.
TEST(RoomForAll, TheMainWindowGoesToTheCornerOnlyWhenThatMakesRoom) {
    using placement::Size;
    // Its bottom is 526, so the chart (285 high) cannot go below it on a screen 800 high. From the
    // corner the bottom is 430: the chart ends at 430 + 8 + 285 = 723, and the gauges below the
    // panel at 470 + 8 + 272 = 750.
    const Rect designed{106, 96, 496, 430};
    const Size panel{489, 470};
    const Size chart{370, 285};
    const Size gauges{310, 272};
    const struct {
        const char* name;
        Rect screen;
        Rect main;
        std::vector<Size> opening;
        Point expected;
    } cases[] = {
        {"a large screen keeps the designed place",
         {0, 0, 1920, 1080},
         designed,
         {panel, chart, gauges},
         {106, 96}},
        {"a small screen with only the panel keeps it too",
         {0, 0, 1280, 800},
         designed,
         {panel},
         {106, 96}},
        {"a small screen with the monitors: the corner",
         {0, 0, 1280, 800},
         designed,
         {panel, chart, gauges},
         {0, 0}},
        {"a screen that does not start at 0",
         {1920, 24, 1280, 776},
         {2026, 120, 496, 430},
         {panel, chart, gauges},
         {1920, 24}},
        {"no room even in the corner: where it is",
         {0, 0, 1024, 600},
         designed,
         {panel, chart, gauges},
         {106, 96}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placement::roomForAll(c.screen, c.main, c.opening), c.expected);
    }
}

} // namespace
