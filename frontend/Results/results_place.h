// Where the results window opens: it is large, so its size is fitted first into the biggest
// band of the screen beside the main window, and it never covers the main window.
#pragma once

#include "window_placement.h"

#include <span>

namespace results {

struct Size {
    int32_t width = 0;
    int32_t height = 0;
};

// Outer size and place for a window of `preferred` size (no smaller than `minimum` where the
// screen allows) beside `mainWindow`: clear of every window in `others` too when there is room,
// shrunk towards the minimum if need be, else clear of the main window alone. A screen too small
// for the minimum beside the main window gets the preferred size within the screen, at the place
// that covers least.
placement::Rect resultsPlace(const placement::Rect& screen, const placement::Rect& mainWindow,
                             std::span<const placement::Rect> others, Size preferred, Size minimum);

} // namespace results
