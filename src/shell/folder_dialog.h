// The standard folder dialog, behind a seam: a test puts its own answer in
// place of a dialog that would wait for a user.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QString>

class QWidget;

namespace zorvane {

// Asks for a folder under `caption`, starting at `current`; nothing when
// the user cancels.
using FolderDialog = std::function<std::optional<std::string>(
    QWidget* parent, const QString& caption, const std::string& current)>;

// The folder the window works on, and the one it writes into.
inline const QString kQuoteFolderCaption = QStringLiteral("Folder of quote files");
inline const QString kOutputFolderCaption = QStringLiteral("Folder for the output files");

std::optional<std::string> ChooseFolder(QWidget* parent, const std::string& current,
                                        const QString& caption = kQuoteFolderCaption);

// Installs another dialog and returns the one it replaces.
FolderDialog ReplaceFolderDialog(FolderDialog dialog);

}  // namespace zorvane
