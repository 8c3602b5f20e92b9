// The flags chattr(1) sets, on a test's own folder for as long as the test
// needs them. Setting the append-only and immutable flags takes root and a
// file system that has them (ext2/3/4, XFS, Btrfs; not tmpfs or overlay).
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace zorvane::testing {

class ScopedInodeFlags {
public:
    ScopedInodeFlags(const std::string& path, int flags)
        : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &saved_) != 0) {
            failure_ = "cannot read the flags of " + path + ": " + std::strerror(errno);
            return;
        }
        int wanted = saved_ | flags;
        if (::ioctl(fd_, FS_IOC_SETFLAGS, &wanted) != 0) {
            failure_ = "cannot set chattr flags on " + path + " (needs root and ext4, XFS or " +
                       "Btrfs): " + std::strerror(errno);
            return;
        }
        set_ = true;
    }
    // Set flags stay set otherwise, and the folder could not be removed.
    ~ScopedInodeFlags() {
        if (set_) {
            ::ioctl(fd_, FS_IOC_SETFLAGS, &saved_);
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    ScopedInodeFlags(const ScopedInodeFlags&) = delete;
    ScopedInodeFlags& operator=(const ScopedInodeFlags&) = delete;

    // Why the flags could not be set, if they could not.
    const std::optional<std::string>& failure() const { return failure_; }

private:
    int fd_;
    int saved_ = 0;
    bool set_ = false;
    std::optional<std::string> failure_;
};

}  // namespace zorvane::testing
