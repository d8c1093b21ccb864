/*
 * Chooses window positions by plain geometry: candidate places are made from the edges of the
 * screen and of the windows already there, ranked as tuples, and the smallest rank wins. freePlace
 * keeps the size and weighs all windows alike. placeWindow starts from it, then treats the kept
 * windows as forbidden ground and may shrink the window. roomForAll uses freePlace to rehearse a
 * series of openings. No state is held between calls.
 */
#include "window_placement.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace placement {

bool overlap(const Rect& a, const Rect& b) {
    // Right and bottom are exclusive, so windows that only touch do not overlap: one from 0 to 10
    // and one starting at 10 are clear of each other.
    return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
}

namespace {

int64_t overlapArea(const Rect& a, const Rect& b) {
    const int64_t width = std::min(a.right(), b.right()) - std::max(a.left, b.left);
    const int64_t height = std::min(a.bottom(), b.bottom()) - std::max(a.top, b.top);
    // Both extents must be positive: two negative ones, from windows apart on both axes, would
    // multiply to a positive area. The product is taken in 64 bits.
    return width > 0 && height > 0 ? width * height : 0;
}

// Pixels between two rectangles along the axis on which they lie furthest apart.
int32_t distance(const Rect& a, const Rect& b) {
    const int32_t dx = std::max({0, a.left - b.right(), b.left - a.right()});
    const int32_t dy = std::max({0, a.top - b.bottom(), b.top - a.bottom()});
    return std::max(dx, dy);
}

} // namespace

// For a 300 by 200 window on a 1000 by 800 screen at 0,0 with one window of 400 by 300 in the
// corner, the place to its right is 408,0 and the one below is 0,308. Both cover nothing at
// distance 8, and the higher one, 408,0, wins.
Point freePlace(int32_t width, int32_t height, const Rect& screen, std::span<const Rect> taken) {
    // First choice: beside or below another window, lined up with its edge.
    std::vector<Point> beside;
    // Else any corner that the screen's and the other windows' edges make.
    std::vector<int32_t> xs{screen.left, screen.right() - width};
    std::vector<int32_t> ys{screen.top, screen.bottom() - height};
    for (const Rect& other : taken) {
        beside.push_back({other.right() + kGap, other.top});
        beside.push_back({other.left, other.bottom() + kGap});
        beside.push_back({other.left - kGap - width, other.top});
        beside.push_back({other.left, other.top - kGap - height});
        // Four positions per window: left edges aligned, to its right, to its left, and right
        // edges aligned. ys does the same vertically, and the two lists are crossed, so three
        // windows give 14 times 14 places.
        xs.insert(xs.end(), {other.left, other.right() + kGap, other.left - kGap - width,
                             other.right() - width});
        ys.insert(ys.end(), {other.top, other.bottom() + kGap, other.top - kGap - height,
                             other.bottom() - height});
    }
    std::vector<Point> elsewhere;
    for (const int32_t x : xs)
        for (const int32_t y : ys)
            elsewhere.push_back({x, y});

    // Ranked by covered area, first choice or not, nearness to the other windows, height and
    // left.
    using Rank = std::tuple<int64_t, bool, int32_t, int32_t, int32_t>;
    Rank best{std::numeric_limits<int64_t>::max(), true, 0, 0, 0};
    const auto consider = [&](Point place, bool second) {
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow. A window wider than the screen is pinned to the left edge.
        place.x = std::clamp(place.x, screen.left, std::max(screen.left, screen.right() - width));
        place.y = std::clamp(place.y, screen.top, std::max(screen.top, screen.bottom() - height));
        const Rect window{place.x, place.y, width, height};
        int64_t covered = 0;
        // With no other windows the distance is 0 for all places, so height and left alone decide.
        int32_t nearest = taken.empty() ? 0 : std::numeric_limits<int32_t>::max();
        for (const Rect& other : taken) {
            covered += overlapArea(window, other);
            nearest = std::min(nearest, distance(window, other));
        }
        // Tuples compare from the first element on and false sorts before true, so a place beside
        // a window beats any other that covers the same area. y stands before x, hence the crossed
        // indexes in the return.
        best = std::min(best, Rank{covered, second, nearest, place.y, place.x});
    };
    for (const Point place : beside)
        consider(place, false);
    for (const Point place : elsewhere)
        consider(place, true);
    return {std::get<4>(best), std::get<3>(best)};
}

Rect placeWindow(Size wanted, Size minimum, const Rect& screen, std::span<const Rect> kept,
                 std::span<const Rect> others) {
    // Never wider or taller than the screen.
    wanted.width = std::clamp(wanted.width, 1, std::max(screen.width, 1));
    wanted.height = std::clamp(wanted.height, 1, std::max(screen.height, 1));
    // The minimum is capped by the wanted size already cut to the screen, so it can always be
    // compared with a room on that screen.
    minimum.width = std::clamp(minimum.width, 1, wanted.width);
    minimum.height = std::clamp(minimum.height, 1, wanted.height);
    const auto coveredOf = [](const Rect& window, std::span<const Rect> windows) {
        int64_t covered = 0;
        for (const Rect& other : windows)
            covered += overlapArea(window, other);
        return covered;
    };

    std::vector<Rect> all(kept.begin(), kept.end());
    all.insert(all.end(), others.begin(), others.end());
    // The first try counts kept and other windows alike. Its place is taken only if it covers
    // nothing; otherwise it stays as the last resort.
    const Point place = freePlace(wanted.width, wanted.height, screen, all);
    const Rect full{place.x, place.y, wanted.width, wanted.height};
    if (coveredOf(full, all) == 0)
        return full;

    // The whole window over none of the kept ones, the fewer others covered the better.
    std::vector<Point> corners;
    for (const Rect& other : all) {
        corners.push_back({other.right() + kGap, other.top});
        corners.push_back({other.left, other.bottom() + kGap});
        corners.push_back({other.left - kGap - wanted.width, other.top});
        corners.push_back({other.left, other.top - kGap - wanted.height});
        // These two line the window up with the screen's bottom or right edge while staying below
        // or beside the other window.
        corners.push_back({other.right() + kGap, screen.bottom() - wanted.height});
        corners.push_back({screen.right() - wanted.width, other.bottom() + kGap});
    }
    corners.push_back({screen.left, screen.top});
    corners.push_back({screen.right() - wanted.width, screen.bottom() - wanted.height});
    using Rank = std::tuple<int64_t, int32_t, int32_t>;
    std::optional<std::pair<Rank, Rect>> whole;
    for (Point corner : corners) {
        corner.x = std::clamp(corner.x, screen.left, screen.right() - wanted.width);
        corner.y = std::clamp(corner.y, screen.top, screen.bottom() - wanted.height);
        const Rect window{corner.x, corner.y, wanted.width, wanted.height};
        // Covering a kept window rules a place out altogether; it is not weighed against the area
        // covered of the others.
        if (coveredOf(window, kept) != 0)
            continue;
        const Rank rank{coveredOf(window, others), corner.y, corner.x};
        if (!whole || rank < whole->first)
            whole = {rank, window};
    }
    // A full-size place that covers another window is held back, as a smaller window that covers
    // nothing is preferred to it.
    if (whole && std::get<0>(whole->first) == 0)
        return whole->second;

    // Smaller, in the largest part of the screen that no kept window covers (and no other
    // window, where there is such a part): its edges are those of the screen and the windows.
    std::vector<int32_t> lefts{screen.left}, rights{screen.right()}, tops{screen.top},
        bottoms{screen.bottom()};
    // Each list starts with the screen's own edge and gains one edge per window, so four windows
    // give 5 to the fourth power, 625, combinations.
    for (const Rect& other : all) {
        lefts.push_back(other.right() + kGap);
        rights.push_back(other.left - kGap);
        tops.push_back(other.bottom() + kGap);
        bottoms.push_back(other.top - kGap);
    }
    using SizeRank = std::tuple<bool, int64_t, int64_t, int32_t, int32_t>;
    std::optional<std::pair<SizeRank, Rect>> smaller;
    for (const int32_t left : lefts)
        for (const int32_t right : rights)
            for (const int32_t top : tops)
                for (const int32_t bottom : bottoms) {
                    const Rect room{std::max(left, screen.left), std::max(top, screen.top),
                                    std::min(right, screen.right()) - std::max(left, screen.left),
                                    std::min(bottom, screen.bottom()) - std::max(top, screen.top)};
                    // Edges may pair up in the wrong order and give a negative extent; the minimum
                    // is at least 1, so this test drops those too.
                    if (room.width < minimum.width || room.height < minimum.height ||
                        coveredOf(room, kept) != 0)
                        continue;
                    const Rect window{room.left, room.top, std::min(room.width, wanted.width),
                                      std::min(room.height, wanted.height)};
                    const int64_t covered = coveredOf(window, others);
                    // The area is negated so that the larger window ranks first: 300 by 200 gives
                    // -60000, ahead of -40000. A place clear of the others comes before any size.
                    const SizeRank rank{covered > 0, -int64_t{window.width} * window.height,
                                        covered, window.top, window.left};
                    if (!smaller || rank < smaller->first)
                        smaller = {rank, window};
                }
    // On a 1000 by 800 screen with a kept window over the left 700 pixels, a wanted 400 by 300
    // fits nowhere clear. The room from 708 to 1000 gives 292 by 300, returned here if the minimum
    // allows it.
    if (smaller && !std::get<0>(smaller->first))
        return smaller->second;
    // The screen is too small for all: over other monitoring windows, never over a kept one.
    if (whole)
        return whole->second;
    if (smaller)
        return smaller->second;
    return full;
}

// Rehearses the openings in order, each placed window becoming an obstacle for the next, so the
// order of the sizes can change the answer.
Point roomForAll(const Rect& screen, const Rect& mainWindow, std::span<const Size> opening) {
    const auto allFit = [&](const Rect& main) {
        std::vector<Rect> taken{main};
        for (const Size& size : opening) {
            const Point place = freePlace(size.width, size.height, screen, taken);
            const Rect window{place.x, place.y, size.width, size.height};
            // freePlace always returns some place, even one that covers a window or runs off the
            // screen, so both cases have to be tested here.
            if (window.right() > screen.right() || window.bottom() > screen.bottom() ||
                std::ranges::any_of(taken,
                                    [&](const Rect& other) { return overlap(window, other); }))
                return false;
            taken.push_back(window);
        }
        return true;
    };
    const Point here{mainWindow.left, mainWindow.top};
    const Point corner{screen.left, screen.top};
    // The corner is tried only when the present place fails and differs from it.
    if (allFit(mainWindow) || here == corner ||
        !allFit({corner.x, corner.y, mainWindow.width, mainWindow.height}))
        return here;
    return corner;
}

} // namespace placement
