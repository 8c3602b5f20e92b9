#pragma once

#include <string>

namespace zorvane {

// An open directory that a run works in, so that every name is resolved in
// the same place even if the directory is moved meanwhile. Its path may be
// longer than PATH_MAX. A failure to open it names its path.
class Directory {
public:
    explicit Directory(const std::string& path);
    ~Directory();
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    int fd() const { return fd_; }

private:
    int fd_;
};

std::string JoinPath(const std::string& directory, const std::string& name);

// The working folder's path, also when the folder has been deleted and the
// system no longer resolves it: the kernel still knows where it was.
std::string WorkingFolder();

// `path` made absolute against the working folder, without resolving
// anything: how a folder is named to the user when it cannot be resolved.
std::string AbsolutePath(const std::string& path);

// The absolute path of the folder `path` names, with every link resolved as
// the system resolves it: "link/.." is the folder above the link's target,
// not the folder that holds the link. Works for paths longer than
// PATH_MAX. Throws IoError naming the folder, as an absolute path, when it
// cannot be resolved.
std::string ResolveDirectory(const std::string& path);

}  // namespace zorvane
