// File names as the window shows them: a name may hold control characters,
// and a line break in one would split a line of a view in two.
#pragma once

#include <string>

#include <QString>

namespace zorvane {

// `text` with every control character and line or paragraph separator
// shown as "?".
QString VisibleText(QString text);

// The bytes of a file name, decoded in the file system's encoding, shown
// visibly.
QString VisibleFileName(const std::string& name);

}  // namespace zorvane
