/*
 * Opens folders by path and works out the absolute paths they are named by. AbsolutePath puts the
 * working folder in front of a relative path as plain text, while ResolveDirectory follows links
 * and needs AbsolutePath only to name a folder that failed.
 */
#include "directory.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>

#include "file_system.h"
#include "io_error.h"
#include "path_walk.h"

namespace zorvane {

namespace {

constexpr std::string_view kDeletedSuffix = " (deleted)";

}  // namespace

std::string WorkingFolder() {
    if (const std::unique_ptr<char, void (*)(void*)> path(::getcwd(nullptr, 0), ::free); path) {
        return path.get();
    }
    char link[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/cwd", link, sizeof link);
    // readlink cuts a long target short without an error and adds no terminator, so a full buffer
    // may hold a partial path and counts as a failure.
    if (length <= 0 || size_t(length) == sizeof link) {
        return ".";
    }
    std::string path(link, size_t(length));
    if (path.ends_with(kDeletedSuffix)) {
        path.resize(path.size() - kDeletedSuffix.size());
    }
    return path;
}

std::string AbsolutePath(const std::string& path) {
    if (path.starts_with('/')) {
        return path;
    }
    const std::string folder = WorkingFolder();
    return path.empty() || path == "." ? folder : JoinPath(folder, path);
}

Directory::Directory(const std::string& path)
    : fd_(OpenPath(AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) {
        // A constructor that throws runs no destructor, so close never sees the negative
        // descriptor.
        ThrowIoErrorAbout(path);
    }
}

Directory::~Directory() {
    CurrentFileSystem().close(fd_);
}

std::string JoinPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) {
        return name;
    }
    return directory.back() == '/' ? directory + name : directory + '/' + name;
}

std::string ResolveDirectory(const std::string& path) {
    std::string resolved;
    if (const int failure = ResolvePath(path, resolved); failure != 0) {
        // The code is passed along because AbsolutePath makes system calls of its own, which may
        // change errno.
        ThrowIoErrorAbout(AbsolutePath(path), failure);
    }
    return resolved;
}

}  // namespace zorvane
