// What a window shows on the (offscreen) screen: the result of the repaints it made, which a
// fresh grab() would paint anew.
#pragma once

#include <QImage>
#include <QScreen>
#include <QWidget>

// The part of `window` that `widget` covers, as last painted.
inline QImage onScreen(QWidget& window, const QWidget& widget) {
    const QRect part(widget.mapTo(&window, QPoint(0, 0)), widget.size());
    return window.screen()
        ->grabWindow(window.winId())
        .toImage()
        .copy(part)
        .convertToFormat(QImage::Format_RGB32);
}
