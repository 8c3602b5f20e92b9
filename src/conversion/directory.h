#pragma once

#include <string>

namespace zorvane {

// An open directory that a run works in, so that every name is resolved in
// the same place even if the directory is moved meanwhile.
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

}  // namespace zorvane
