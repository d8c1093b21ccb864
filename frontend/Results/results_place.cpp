/*
 * Picks the size and place of a window in two stages. The first fits the preferred size into the
 * four bands of screen beside the main window and keeps the fit with the largest area. The second
 * asks freePlace for a spot at that size and then at smaller ones, and returns the first rectangle
 * that overlaps no window. When none is clear, the last call reckons with the main window alone.
 */
#include "results_place.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace results {

placement::Rect resultsPlace(const placement::Rect& screen, const placement::Rect& mainWindow,
                             std::span<const placement::Rect> others, Size preferred,
                             Size minimum) {
    using placement::kGap;
    // Right of, left of, below and above the main window.
    const std::array<Size, 4> bands{{
        {screen.right() - mainWindow.right() - kGap, screen.height},
        {mainWindow.left - screen.left - kGap, screen.height},
        {screen.width, screen.bottom() - mainWindow.bottom() - kGap},
        {screen.width, mainWindow.top - screen.top - kGap},
    }};
    // This size stands when no band can hold the minimum.
    Size size{std::min(preferred.width, screen.width), std::min(preferred.height, screen.height)};
    int64_t best = -1;
    for (const Size& band : bands) {
        const Size fitted{std::min(preferred.width, band.width),
                          std::min(preferred.height, band.height)};
        // Widened to 64 bits before multiplying, so that the product cannot overflow int32_t.
        const int64_t area = int64_t{fitted.width} * fitted.height;
        // With equal areas the earlier band stays: right, left, below, then above.
        if (fitted.width >= minimum.width && fitted.height >= minimum.height && area > best) {
            best = area;
            size = fitted;
        }
    }
    // Clear of every window, shrinking towards the minimum if that makes room; else clear of the
    // main window alone.
    std::vector<placement::Rect> taken{mainWindow};
    taken.insert(taken.end(), others.begin(), others.end());
    constexpr int kSteps = 10;
    const auto clearOfAll = [&](int32_t width, int32_t height) {
        // freePlace returns a point even when no spot is clear, so the overlap is tested here.
        const placement::Point place = placement::freePlace(width, height, screen, taken);
        const placement::Rect rect{place.x, place.y, width, height};
        return std::ranges::none_of(taken,
                                    [&rect](const placement::Rect& other) {
                                        return placement::overlap(rect, other);
                                    })
                   ? std::optional(rect)
                   : std::nullopt;
    };
    for (int step = 0; step <= kSteps; ++step) {
        // From 960 towards 560, step 5 tries 760; a width already below the minimum is not
        // enlarged.
        const int32_t width = size.width - std::max(0, size.width - minimum.width) * step / kSteps;
        const int32_t height =
            size.height - std::max(0, size.height - minimum.height) * step / kSteps;
        // Narrower or lower before both, so that the window keeps what it can.
        for (const Size& tried :
             {Size{width, size.height}, Size{size.width, height}, Size{width, height}})
            if (const auto rect = clearOfAll(tried.width, tried.height))
                return *rect;
    }
    const placement::Point place =
        placement::freePlace(size.width, size.height, screen, std::span(&mainWindow, 1));
    return {place.x, place.y, size.width, size.height};
}

} // namespace results
