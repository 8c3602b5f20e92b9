// The folder the window works on: the one it was started in, or one the
// user names on the command line, drops onto the window or picks in the
// folder dialog. Paths are the bytes the system names them by.
#pragma once

#include <optional>
#include <string>

class QMimeData;

namespace zorvane {

// The current directory as an absolute path, also when it has been removed.
std::string StartFolder();

// What the desktop's menu starts a program in: the user's home folder.
std::string HomeFolder();

// Whether `path` names a folder (or a link to one) now.
bool FolderExists(const std::string& path);

// The folder a path given by the user stands for, made absolute: a quote
// file stands for the folder it lies in, anything else for itself.
std::string FolderFor(const std::string& path);

// The folder a drop onto the window stands for: the first local folder or
// quote file among the dropped items; nothing when there is neither.
std::optional<std::string> DroppedFolder(const QMimeData& data);

// Throws IoError(FolderErrorMessage) when `folder` cannot be listed.
void CheckFolder(const std::string& folder);

// "Zorvane`s directory \"/home/ann/quotes\" cannot be opened: File not found"
std::string FolderErrorMessage(const std::string& folder, int errorNumber);

}  // namespace zorvane
