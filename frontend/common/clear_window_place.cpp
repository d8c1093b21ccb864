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

bool isWindowOfTheProgram(const QWidget* widget) {
    const Qt::WindowType type = widget->windowType();
    return widget->isVisible() &&
           (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool || type == Qt::Sheet);
}

} // namespace

void moveClearOfOtherWindows(QWidget& window, bool& placed) {
    std::vector<placement::Rect> taken;
    // A window not yet shown has no frame; it will get one like the windows already open.
    QSize frame(0, 0);
    const QScreen* screen = nullptr;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == &window || !isWindowOfTheProgram(other))
            continue;
        const QRect outer = other->frameGeometry();
        taken.push_back(toRect(outer));
        frame = frame.expandedTo(outer.size() - other->size());
        if (screen == nullptr)
            screen = QGuiApplication::screenAt(outer.center());
    }
    if (screen == nullptr)
        screen = window.screen();
    if (screen == nullptr)
        return;

    const QSize size = window.size() + frame;
    const placement::Rect here{window.x(), window.y(), size.width(), size.height()};
    const bool coversAnother = std::ranges::any_of(
        taken, [&here](const placement::Rect& other) { return placement::overlap(here, other); });
    if (placed && !coversAnother)
        return;
    const placement::Point place = placement::freePlace(size.width(), size.height(),
                                                        toRect(screen->availableGeometry()), taken);
    window.move(place.x, place.y);
    placed = true;
}
