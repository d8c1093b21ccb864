// Opens a window of the program where it covers none of the program's other visible windows.
#pragma once

#include <QSize>

class QWidget;

// Windows with this property set to true (the main window, the control panel) are never
// covered by a window placed here while the screen has any room beside them.
inline constexpr const char* kKeepUncoveredProperty = "keepUncovered";

// Moves `window` (not yet shown) to a free place for a client area of `wanted` the first
// time, and later only when at its current place, where the user may have moved it, it would
// cover another window. Where the screen has no room for `wanted`, the window gets less, down
// to `minimum`. Returns the client size it gets there, for the caller to lay it out; `placed`
// remembers the first time for the caller.
QSize moveClearOfOtherWindows(QWidget& window, bool& placed, QSize wanted, QSize minimum);
