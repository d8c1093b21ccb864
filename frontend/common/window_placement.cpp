#include "window_placement.h"

#include <algorithm>
#include <limits>
#include <tuple>
#include <vector>

namespace placement {

bool overlap(const Rect& a, const Rect& b) {
    return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
}

namespace {

int64_t overlapArea(const Rect& a, const Rect& b) {
    const int64_t width = std::min(a.right(), b.right()) - std::max(a.left, b.left);
    const int64_t height = std::min(a.bottom(), b.bottom()) - std::max(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

// Pixels between two rectangles along the axis on which they lie furthest apart.
int32_t distance(const Rect& a, const Rect& b) {
    const int32_t dx = std::max({0, a.left - b.right(), b.left - a.right()});
    const int32_t dy = std::max({0, a.top - b.bottom(), b.top - a.bottom()});
    return std::max(dx, dy);
}

} // namespace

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
        place.x = std::clamp(place.x, screen.left, std::max(screen.left, screen.right() - width));
        place.y = std::clamp(place.y, screen.top, std::max(screen.top, screen.bottom() - height));
        const Rect window{place.x, place.y, width, height};
        int64_t covered = 0;
        int32_t nearest = taken.empty() ? 0 : std::numeric_limits<int32_t>::max();
        for (const Rect& other : taken) {
            covered += overlapArea(window, other);
            nearest = std::min(nearest, distance(window, other));
        }
        best = std::min(best, Rank{covered, second, nearest, place.y, place.x});
    };
    for (const Point place : beside)
        consider(place, false);
    for (const Point place : elsewhere)
        consider(place, true);
    return {std::get<4>(best), std::get<3>(best)};
}

} // namespace placement
