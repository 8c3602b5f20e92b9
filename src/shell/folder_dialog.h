// The standard folder dialog, behind a seam: a test puts its own answer in
// place of a dialog that would wait for a user.
#pragma once

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace zorvane {

// Asks for a folder, starting at `current`; nothing when the user cancels.
using FolderDialog =
    std::function<std::optional<std::string>(QWidget* parent, const std::string& current)>;

std::optional<std::string> ChooseFolder(QWidget* parent, const std::string& current);

// Installs another dialog and returns the one it replaces.
FolderDialog ReplaceFolderDialog(FolderDialog dialog);

}  // namespace zorvane
