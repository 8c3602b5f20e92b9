// The window layouts give outer sizes: the frame the window manager draws is
// part of them. Where no window manager reports a frame (none running, or the
// window not framed yet) the frame the layouts were designed with stands in.
#pragma once

#include <QMargins>
#include <QSize>

class QWidget;

namespace zorvane {

// Borders of four pixels and a caption bar of nineteen: a client area of
// 687 x 279 in an outer 695 x 325, with the menu bar inside the client area.
inline constexpr QMargins kDesignFrame{4, 23, 4, 4};

QMargins FrameOf(const QWidget& window);
QSize OuterSize(const QWidget& window);

// Sizes the window so that it measures `outer` with its frame. A fixed
// window cannot be resized by the user.
enum class Resizing { Fixed, Free };
void SetOuterSize(QWidget& window, QSize outer, Resizing resizing);

// Centres the window, frame included, on the available area of its screen.
void CentreOnScreen(QWidget& window);

// Moves the window, frame included, back inside the available area of the
// screen that holds it, as far as it fits there: a window that grows from
// its top-left corner would otherwise reach past the screen's right edge.
void KeepOnScreen(QWidget& window);

}  // namespace zorvane
