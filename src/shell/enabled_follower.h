// A command that rests whenever another one does: a menu action that is
// enabled exactly while a button is.
#pragma once

class QAction;
class QWidget;

namespace zorvane {

// Lasts as long as `action`.
void KeepEnabledLike(QAction& action, QWidget& leader);

}  // namespace zorvane
