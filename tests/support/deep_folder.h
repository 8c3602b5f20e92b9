// A folder nested deeper than PATH_MAX: the system cannot name it in one
// call, though every file in it opens relative to it. Made and removed a
// level at a time relative to descriptors: the test folders' own removal
// names every file by its full path, and would leave it behind. Shared by
// the core, batch and window tests, so it throws instead of failing a test
// of one framework.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorvane::testing {

// Removes `name` in `directoryFd`, and all it holds, without a path longer
// than a name; false when something stays.
inline bool RemoveTreeAt(int directoryFd, const char* name) {
    if (::unlinkat(directoryFd, name, 0) == 0) {
        return true;
    }
    if (errno != EISDIR && errno != EPERM) {
        return errno == ENOENT;
    }
    const int fd = ::openat(directoryFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* handle = fd < 0 ? nullptr : ::fdopendir(fd);
    if (handle == nullptr) {
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(handle)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    bool removed = true;
    for (const std::string& inner : names) {
        removed = RemoveTreeAt(::dirfd(handle), inner.c_str()) && removed;
    }
    ::closedir(handle);
    return removed && ::unlinkat(directoryFd, name, AT_REMOVEDIR) == 0;
}

class DeepFolder {
public:
    // Levels of `level` inside the existing folder `base` until the deepest
    // one's path is longer than PATH_MAX by a few levels.
    explicit DeepFolder(const std::string& base, const std::string& level = std::string(200, 'd'))
        : base_(base), level_(level), path_(base) {
        baseFd_ = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int at = baseFd_;
        while (at >= 0 && path_.size() <= PATH_MAX + 3 * (level.size() + 1)) {
            const int next = ::mkdirat(at, level.c_str(), 0755) == 0
                                 ? ::openat(at, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                 : -1;
            if (at != baseFd_) {
                ::close(at);
            }
            at = next;
            path_ += '/' + level;
        }
        deepestFd_ = at;
        if (deepestFd_ < 0) {
            removeAll();
            throw std::runtime_error("cannot nest folders in " + base);
        }
    }
    ~DeepFolder() { removeAll(); }
    DeepFolder(const DeepFolder&) = delete;
    DeepFolder& operator=(const DeepFolder&) = delete;

    // The deepest folder's full path, longer than PATH_MAX.
    const std::string& path() const { return path_; }
    // The same from `base`, also longer than PATH_MAX.
    std::string relativePath() const { return path_.substr(base_.size() + 1); }
    // The first level, which holds all the others.
    std::string top() const { return base_ + '/' + level_; }

    void write(const std::string& name, const std::string& bytes) const {
        const int fd =
            ::openat(deepestFd_, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool written =
            fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        if (fd < 0 || ::close(fd) != 0 || !written) {
            throw std::runtime_error("cannot write " + name + " in the deep folder");
        }
    }

    // A link in the deepest folder.
    void link(const std::string& target, const std::string& name) const {
        if (::symlinkat(target.c_str(), deepestFd_, name.c_str()) != 0) {
            throw std::runtime_error("cannot link " + name + " in the deep folder");
        }
    }

    // The file's bytes; throws when there is no such file.
    std::string read(const std::string& name) const {
        const int fd = ::openat(deepestFd_, name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            throw std::runtime_error("cannot read " + name + " in the deep folder");
        }
        std::string bytes;
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
            bytes.append(buffer, size_t(got));
        }
        ::close(fd);
        return bytes;
    }

    // Every name in the deepest folder, hidden ones included, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        const int fd = ::openat(deepestFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* handle = fd < 0 ? nullptr : ::fdopendir(fd);
        if (handle == nullptr) {
            throw std::runtime_error("cannot list the deep folder");
        }
        while (const dirent* entry = ::readdir(handle)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                found.emplace_back(entry->d_name);
            }
        }
        ::closedir(handle);
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    void removeAll() {
        if (deepestFd_ >= 0) {
            ::close(deepestFd_);
        }
        if (baseFd_ >= 0) {
            RemoveTreeAt(baseFd_, level_.c_str());
            ::close(baseFd_);
        }
    }

    std::string base_;
    std::string level_;
    std::string path_;
    int baseFd_ = -1;
    int deepestFd_ = -1;
};

}  // namespace zorvane::testing
