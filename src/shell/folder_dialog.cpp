/*
 * Asks for a folder through a function that can be exchanged, at first Qt's own directory dialog.
 * Paths go in and come out as the file system's bytes and are QStrings only around that dialog.
 */
#include "folder_dialog.h"

#include <QFile>
#include <QFileDialog>

#include "replaceable.h"

namespace zorvane {

namespace {

std::optional<std::string> ShowFolderDialog(QWidget* parent, const QString& caption,
                                            const std::string& current) {
    const QString chosen = QFileDialog::getExistingDirectory(
        parent, caption, QFile::decodeName(QByteArray::fromStdString(current)));
    // Qt answers a cancel with an empty string, which must not pass for a path.
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return QFile::encodeName(chosen).toStdString();
}

Replaceable<FolderDialog>& CurrentDialog() {
    static Replaceable<FolderDialog> dialog(ShowFolderDialog);
    return dialog;
}

}  // namespace

std::optional<std::string> ChooseFolder(QWidget* parent, const std::string& current,
                                        const QString& caption) {
    return CurrentDialog()(parent, caption, current);
}

FolderDialog ReplaceFolderDialog(FolderDialog dialog) {
    return CurrentDialog().replace(std::move(dialog));
}

}  // namespace zorvane
