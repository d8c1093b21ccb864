/*
 * Gathers the frames of the program's other visible windows, has placement::placeWindow choose a
 * free rectangle and moves the window there. All placing is done in frame coordinates, with the
 * frame's size added to the wanted client size and taken off the result. The caller applies the
 * returned size, since only the position is set here.
 */
#include "clear_window_place.h"

#include "window_placement.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

placement::Rect toRect(const QRect& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

// Popups, tooltips and splash screens have other window types, so they do not count as obstacles.
bool isWindowOfTheProgram(const QWidget* widget) {
    const Qt::WindowType type = widget->windowType();
    return widget->isVisible() &&
           (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool || type == Qt::Sheet);
}

} // namespace

QSize moveClearOfOtherWindows(QWidget& window, bool& placed, QSize wanted, QSize minimum) {
    std::vector<placement::Rect> kept;
    std::vector<placement::Rect> others;
    // A window not yet shown has no frame; it will get one like the windows already open. So
    // has a window shown just now, before the window manager framed it.
    QMargins frame;
    std::vector<const QWidget*> windows;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == &window || !isWindowOfTheProgram(other))
            continue;
        windows.push_back(other);
        const QRect outer = other->frameGeometry();
        const QRect inner = other->geometry();
        // Keeps the widest margin seen on each side: a frame starting at x 100 around a client
        // area at x 104 gives at least 4 on the left.
        frame = QMargins(std::max(frame.left(), inner.left() - outer.left()),
                         std::max(frame.top(), inner.top() - outer.top()),
                         std::max(frame.right(), outer.right() - inner.right()),
                         std::max(frame.bottom(), outer.bottom() - inner.bottom()));
    }
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QScreen* screen = nullptr;
    // A second pass, because the frame's size is known only once every window has been measured.
    for (const QWidget* other : windows) {
        QRect outer = other->frameGeometry();
        if (outer == other->geometry())
            outer.setSize(outer.size() + frameSize);
        const bool keep = other->property(kKeepUncoveredProperty).toBool();
        (keep ? kept : others).push_back(toRect(outer));
        // screenAt gives null when the centre lies on no screen; the next kept window is tried
        // then, and last the window's own screen.
        if (screen == nullptr && keep)
            screen = QGuiApplication::screenAt(outer.center());
    }
    if (screen == nullptr)
        screen = window.screen();
    if (screen == nullptr)
        return wanted;

    const placement::Rect room = toRect(screen->availableGeometry());
    const QSize outer = wanted + frameSize;
    // The current position is tested with the size wanted now, so a window that has to grow is
    // moved if the growth would cover another.
    const placement::Rect here{window.x(), window.y(), outer.width(), outer.height()};
    const auto covers = [&here](const std::vector<placement::Rect>& rects) {
        return std::ranges::any_of(rects, [&here](const placement::Rect& other) {
            return placement::overlap(here, other);
        });
    };
    const bool onScreen = here.left >= room.left && here.top >= room.top &&
                          here.right() <= room.right() && here.bottom() <= room.bottom();
    if (placed && onScreen && !covers(kept) && !covers(others))
        return wanted;
    const placement::Rect place = placement::placeWindow(
        {outer.width(), outer.height()},
        {minimum.width() + frameSize.width(), minimum.height() + frameSize.height()}, room, kept,
        others);
    window.move(place.left, place.top);
    placed = true;
    // With 4 pixels of frame on each side, a placed width of 408 comes back as 400.
    return QSize(place.width, place.height) - frameSize;
}
