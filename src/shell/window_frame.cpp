/*
 * Converts between a window's client size, which Qt's size and resize calls use, and its outer
 * size, which the layouts give. FrameOf supplies the borders for both directions, so a size set
 * before the window manager reports a frame rests on the design frame. Placement works in outer
 * sizes and leaves the window where it is when no screen area is known.
 */
#include "window_frame.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace zorvane {

QMargins FrameOf(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    if (handle != nullptr) {
        const QMargins reported = handle->frameMargins();
        if (!reported.isNull()) {
            return reported;
        }
    }
    return kDesignFrame;
}

QSize OuterSize(const QWidget& window) {
    const QMargins frame = FrameOf(window);
    return window.size().grownBy(frame);
}

void SetOuterSize(QWidget& window, QSize outer, Resizing resizing) {
    // With the design frame, an outer 408 x 327 gives a client of 400 x 300: 4 + 4 off the width,
    // 23 + 4 off the height.
    const QSize client = outer.shrunkBy(FrameOf(window));
    if (resizing == Resizing::Fixed) {
        window.setFixedSize(client);
    } else {
        window.resize(client);
    }
}

namespace {

QRect AvailableArea(const QWidget& window) {
    const QScreen* screen =
        window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

}  // namespace

void CentreOnScreen(QWidget& window) {
    const QRect available = AvailableArea(window);
    if (available.isEmpty()) {
        return;
    }
    const QSize outer = OuterSize(window);
    // move() places the frame's top-left corner for a top-level window.
    window.move(available.x() + (available.width() - outer.width()) / 2,
                available.y() + (available.height() - outer.height()) / 2);
}

void KeepOnScreen(QWidget& window) {
    const QRect available = AvailableArea(window);
    if (available.isEmpty()) {
        return;
    }
    const QSize outer = OuterSize(window);
    QPoint corner = window.pos();
    // Right and bottom first, so that a window larger than the screen keeps
    // its top-left corner, with the caption and the menu, in sight.
    corner.setX(std::min(corner.x(), available.right() + 1 - outer.width()));
    // bottom() is the last row inside the area, hence the + 1: on rows 0 to 1079 a window 300 high
    // may start at 780 at most.
    corner.setY(std::min(corner.y(), available.bottom() + 1 - outer.height()));
    corner.setX(std::max(corner.x(), available.left()));
    corner.setY(std::max(corner.y(), available.top()));
    if (corner != window.pos()) {
        window.move(corner);
    }
}

}  // namespace zorvane
