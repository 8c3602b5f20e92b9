#include "window_frame.h"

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
    const QSize client = outer.shrunkBy(FrameOf(window));
    if (resizing == Resizing::Fixed) {
        window.setFixedSize(client);
    } else {
        window.resize(client);
    }
}

void CentreOnScreen(QWidget& window) {
    const QScreen* screen =
        window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect available = screen->availableGeometry();
    const QSize outer = OuterSize(window);
    // move() places the frame's top-left corner for a top-level window.
    window.move(available.x() + (available.width() - outer.width()) / 2,
                available.y() + (available.height() - outer.height()) / 2);
}

}  // namespace zorvane
