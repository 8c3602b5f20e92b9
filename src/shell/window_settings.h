// What the window keeps between runs, where the desktop expects a program's
// settings: $XDG_CONFIG_HOME/Melbrix/Zorvane.conf (~/.config when the
// variable is not set). A settings file that cannot be read, or holds
// anything but what the program wrote, counts as no settings: the program
// starts with its defaults and never complains about it.
#pragma once

#include <functional>

#include <QString>

#include "folder_history.h"

namespace zorvane {

QString SettingsFilePath();

FolderHistory LoadFolderHistory();

// Applies `change` to the history as the file holds it now and writes it
// back, so that two windows open at once keep each other's folders. A file
// that cannot be written keeps nothing, silently.
void UpdateFolderHistory(const std::function<void(FolderHistory&)>& change);

}  // namespace zorvane
