// Paths of any length. The system takes at most PATH_MAX bytes of path in
// one call, yet a folder may lie deeper than that, and every file in it
// still opens relative to it. A longer path is walked a part at a time,
// each part resolved from the folder the part before reached, which is how
// the system resolves a whole path too: links and ".." mean the same.
#pragma once

#include <string>

namespace zorvane {

// openat(2) of `path` from `directoryFd`, whatever the path's length,
// through the current file system: the descriptor, or -1 with errno set.
int OpenPath(int directoryFd, const std::string& path, int flags);

// The absolute path of what `path` names, from the working folder, with
// every link resolved as the system resolves it: realpath(3), for paths of
// any length. Sets `resolved` and returns 0, or returns the errno that
// stopped it.
int ResolvePath(const std::string& path, std::string& resolved);

}  // namespace zorvane
