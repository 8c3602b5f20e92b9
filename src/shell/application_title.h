#pragma once

#include <QString>

namespace zorvane {

// The program's name to the desktop, and the caption of every error box.
inline const QString kApplicationTitle = QStringLiteral("Zorvane");

}  // namespace zorvane
