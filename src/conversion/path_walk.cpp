#include "path_walk.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "file_system.h"

namespace zorvane {

namespace {

// How many links the system follows in one path before it gives up.
constexpr int kMaxLinks = 40;

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// A descriptor the resolution holds while it walks.
class HeldFd {
public:
    HeldFd() = default;
    ~HeldFd() { reset(-1); }
    HeldFd(const HeldFd&) = delete;
    HeldFd& operator=(const HeldFd&) = delete;

    int get() const { return fd_; }
    // Keeps errno: `fd` may be the -1 of a failed open.
    void reset(int fd) {
        if (fd_ >= 0) {
            const int failure = errno;
            ::close(fd_);
            errno = failure;
        }
        fd_ = fd;
    }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

// The names `path` is made of, "." and ".." among them, put in front of
// those still to be walked.
void WalkFirst(std::string_view path, std::deque<std::string>& pending) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start < path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (end > start) {
            names.emplace_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    pending.insert(pending.begin(), names.begin(), names.end());
}

// The target of the link `name` in `directoryFd`; 0 or the errno.
int ReadLink(int directoryFd, const std::string& name, std::string& target) {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length =
            ::readlinkat(directoryFd, name.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            return errno;
        }
        if (size_t(length) < buffer.size()) {
            buffer.resize(size_t(length));
            target = std::move(buffer);
            return 0;
        }
        buffer.resize(2 * buffer.size());
    }
}

// Closes a part's descriptor without losing the errno of what failed.
void CloseKeepingErrno(FileSystem& fileSystem, int fd) {
    const int failure = errno;
    fileSystem.close(fd);
    errno = failure;
}

}  // namespace

int OpenPath(int directoryFd, const std::string& path, int flags) {
    FileSystem& fileSystem = CurrentFileSystem();
    if (path.size() < PATH_MAX) {
        return fileSystem.openAt(directoryFd, path.c_str(), flags, 0);
    }
    // Parts of whole names, each as long as the system takes: an absolute
    // path's first part starts at the root whatever `directoryFd` is.
    int at = directoryFd;
    size_t start = 0;
    for (;;) {
        const size_t left = path.size() - start;
        if (left < PATH_MAX) {
            // Nothing left after a closing slash: the folder reached.
            const int fd = fileSystem.openAt(at, left == 0 ? "." : path.c_str() + start, flags, 0);
            if (at != directoryFd) {
                CloseKeepingErrno(fileSystem, at);
            }
            return fd;
        }
        const size_t end = path.rfind('/', start + PATH_MAX - 1);
        int next = -1;
        if (end == std::string::npos || end <= start) {
            errno = ENAMETOOLONG;  // one name longer than any path the system takes
        } else {
            next = fileSystem.openAt(at, path.substr(start, end - start).c_str(), kFolderFlags, 0);
        }
        if (at != directoryFd) {
            CloseKeepingErrno(fileSystem, at);
        }
        if (next < 0) {
            return -1;
        }
        at = next;
        start = std::min(path.find_first_not_of('/', end), path.size());
    }
}

// The path is walked a name at a time from a descriptor of the folder
// reached, while `result` keeps that folder's path: as it holds no link, its
// ".." is the folder above. A link's target is walked in its place.
int ResolvePath(const std::string& path, std::string& resolved) {
    if (path.empty()) {
        return ENOENT;
    }
    std::string result;  // without a closing slash: empty at the root
    HeldFd at;
    if (path.front() == '/') {
        at.reset(::open("/", kFolderFlags));
    } else {
        const std::unique_ptr<char, void (*)(void*)> working(::getcwd(nullptr, 0), ::free);
        if (!working) {
            return errno;
        }
        result = std::string_view(working.get()) == "/" ? "" : working.get();
        at.reset(::open(".", kFolderFlags));
    }
    if (at.get() < 0) {
        return errno;
    }
    std::deque<std::string> pending;
    WalkFirst(path, pending);
    bool isDirectory = true;
    int links = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.front());
        pending.pop_front();
        if (name == ".") {
            continue;
        }
        if (name == "..") {
            result.resize(result.empty() ? 0 : result.rfind('/'));
            at.reset(::openat(at.get(), "..", kFolderFlags));
            if (at.get() < 0) {
                return errno;
            }
            isDirectory = true;
            continue;
        }
        HeldFd found;
        found.reset(::openat(at.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat status;
        if (found.get() < 0 || ::fstat(found.get(), &status) != 0) {
            return errno;
        }
        if (S_ISLNK(status.st_mode)) {
            std::string target;
            if (++links > kMaxLinks) {
                return ELOOP;
            }
            if (const int failure = ReadLink(at.get(), name, target); failure != 0) {
                return failure;
            }
            if (target.empty()) {
                return ENOENT;
            }
            if (target.front() == '/') {
                result.clear();
                at.reset(::open("/", kFolderFlags));
                if (at.get() < 0) {
                    return errno;
                }
            }
            WalkFirst(target, pending);
            continue;
        }
        isDirectory = S_ISDIR(status.st_mode);
        if (!isDirectory && !pending.empty()) {
            return ENOTDIR;
        }
        result += '/';
        result += name;
        at.reset(found.release());
    }
    if (!isDirectory && path.back() == '/') {
        return ENOTDIR;
    }
    resolved = result.empty() ? "/" : std::move(result);
    return 0;
}

}  // namespace zorvane
