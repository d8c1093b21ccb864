// Opens a window of the program where it covers none of the program's other visible windows.
#pragma once

class QWidget;

// Moves `window` (not yet shown) to a free place the first time, and later only when at its
// current place, where the user may have moved it, it would cover another window. `placed`
// remembers the first time for the caller.
void moveClearOfOtherWindows(QWidget& window, bool& placed);
