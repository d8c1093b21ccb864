// Where a window opens so that it covers none of the program's other windows: beside or below
// one of them, on the screen, as close to them as there is room.
#pragma once

#include <cstdint>
#include <span>

namespace placement {

// Right and bottom are exclusive.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;

    int32_t right() const { return left + width; }
    int32_t bottom() const { return top + height; }
    bool operator==(const Rect&) const = default;
};

bool overlap(const Rect& a, const Rect& b);

// Gap kept between windows, in pixels.
constexpr int32_t kGap = 8;

// Top-left corner for a window of `width` by `height` (with its frame) on `screen` that
// covers none of `taken`: beside, below, left of or above one of them and lined up with its
// edge, the nearest and then the higher and more left place first; failing that, any free
// corner made by the edges of the screen and of the windows; failing that, the place on the
// screen that covers the least.
struct Point {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Point&) const = default;
};
Point freePlace(int32_t width, int32_t height, const Rect& screen, std::span<const Rect> taken);

struct Size {
    int32_t width = 0;
    int32_t height = 0;
};

// Place and size for a window that wants `wanted` (with its frame) on `screen`: never over a
// window of `kept` (the main window, the control panel) where the screen leaves any room of
// at least `minimum` beside them, and over none of `others` where there is room for that too.
// Where the wanted size fits nowhere clear of `kept`, the window is made smaller, as large as
// the largest free part of the screen allows; it covers `kept` only when not even `minimum`
// fits, and then as little as it can.
Rect placeWindow(Size wanted, Size minimum, const Rect& screen, std::span<const Rect> kept,
                 std::span<const Rect> others);

// Where the main window (`mainWindow`, with its frame) goes so that the windows that open
// beside it, in the order of `opening` (the control panel, then the monitoring windows at
// their minimum sizes, frames included), find room on `screen` clear of it and of each other:
// where it is when they do, else the screen's top-left corner when they do there, else where
// it is.
Point roomForAll(const Rect& screen, const Rect& mainWindow, std::span<const Size> opening);

} // namespace placement
