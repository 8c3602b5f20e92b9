/*
 * Carries out file operations with Linux system calls, and lets another implementation take their
 * place for the whole process. Callers fetch the current object through CurrentFileSystem(), which
 * follows one shared pointer; ScopedFileSystem replaces that pointer and puts the old one back
 * when it is destroyed. Most calls go straight to the kernel and leave errno as it set it. Those
 * on the extended attributes of a name have a second way to fall back on, and where cleaning up
 * could overwrite errno, the first failure's code is kept.
 */
#include "file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace zorvane {

namespace {

// The calls on a name that take no directory reach it through /proc, where
// the process's open directories are; a system without /proc has the file
// opened for them instead, which a file the user may not read refuses.
template <typename OnPath, typename OnFd>
ssize_t OnNameIn(int directoryFd, const char* name, OnPath onPath, OnFd onFd) {
    // With descriptor 7 and name "a.txt" this gives /proc/self/fd/7/a.txt.
    const std::string path = "/proc/self/fd/" + std::to_string(directoryFd) + "/" + name;
    const ssize_t result = onPath(path.c_str());
    // ENOENT can mean that /proc is missing or that the name is. The open below tells them apart:
    // for a missing name it fails with ENOENT again, which is then the answer.
    if (result >= 0 || errno != ENOENT) {
        return result;
    }
    // O_NOFOLLOW makes a link fail here instead of giving its target's attributes, and O_NONBLOCK
    // keeps a FIFO from holding up the open.
    const int fd =
        ::openat(directoryFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    const ssize_t onOpened = onFd(fd);
    const int failure = errno;
    ::close(fd);
    // close may overwrite errno, and the caller needs the one onFd left.
    errno = failure;
    return onOpened;
}

// listxattrat(2), from Linux 6.13 on, looks the name up in the folder as
// fstatat does, more cheaply than the way through /proc, and every
// replaced output pays for it. The C library has no wrapper yet.
#if defined(SYS_listxattrat)
constexpr long kListAttributesAt = SYS_listxattrat;
#elif defined(__x86_64__) || defined(__aarch64__)
constexpr long kListAttributesAt = 465;
#else
// A negative number starts listAttributesAtMissing as true, so the call is never tried.
constexpr long kListAttributesAt = -1;
#endif

// Older kernels answer ENOSYS, and filters that do not know the call
// (seccomp in containers) mostly EPERM, which listing never does.
std::atomic<bool> listAttributesAtMissing{kListAttributesAt < 0};

class SystemCalls final : public FileSystem {
public:
    int openAt(int directoryFd, const char* name, int flags, mode_t mode) override {
        return ::openat(directoryFd, name, flags, mode);
    }
    int close(int fd) override { return ::close(fd); }
    ssize_t readAt(int fd, void* buffer, size_t size, off_t offset) override {
        return ::pread(fd, buffer, size, offset);
    }
    ssize_t write(int fd, const void* data, size_t size) override {
        return ::write(fd, data, size);
    }
    int truncate(int fd, off_t size) override { return ::ftruncate(fd, size); }
    int status(int fd, struct stat* result) override { return ::fstat(fd, result); }
    int statusAt(int directoryFd, const char* name, struct stat* result, int flags) override {
        return ::fstatat(directoryFd, name, result, flags);
    }
    int accessAt(int directoryFd, const char* name, int mode) override {
        return ::faccessat(directoryFd, name, mode, AT_EACCESS);
    }
    int changeMode(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
    int changeOwner(int fd, uid_t owner, gid_t group) override {
        return ::fchown(fd, owner, group);
    }
    int linkOpenFile(int fd, int directoryFd, const char* name) override {
        // The /proc entry is itself a link to the open file; AT_SYMLINK_FOLLOW gives the name to
        // that file and not to the entry.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        const int linked = ::linkat(AT_FDCWD, self.c_str(), directoryFd, name, AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT) {  // no /proc: the direct way needs privilege
            return ::linkat(fd, "", directoryFd, name, AT_EMPTY_PATH);
        }
        return linked;
    }
    int renameAt(int fromDirectoryFd, const char* from, int toDirectoryFd,
                 const char* to) override {
        return ::renameat(fromDirectoryFd, from, toDirectoryFd, to);
    }
    int unlinkAt(int directoryFd, const char* name) override {
        return ::unlinkat(directoryFd, name, 0);
    }
    ssize_t listAttributesAt(int directoryFd, const char* name, char* list, size_t size) override {
        if (!listAttributesAtMissing.load(std::memory_order_relaxed)) {
            const long listed = ::syscall(kListAttributesAt, directoryFd, name,
                                          unsigned(AT_SYMLINK_NOFOLLOW), list, size);
            // Any other failure is the call's real answer, such as ERANGE for a list that is too
            // small, and goes back with its errno.
            if (listed >= 0 || (errno != ENOSYS && errno != EPERM)) {
                return ssize_t(listed);
            }
            // From now on calls skip the attempt. Relaxed order is enough because the flag guards
            // no other data: a thread that sees it late just tries once more and falls back too.
            listAttributesAtMissing.store(true, std::memory_order_relaxed);
        }
        return OnNameIn(
            directoryFd, name, [&](const char* path) { return ::llistxattr(path, list, size); },
            [&](int fd) { return ::flistxattr(fd, list, size); });
    }
    ssize_t attributeAt(int directoryFd, const char* name, const char* attribute, void* value,
                        size_t size) override {
        return OnNameIn(
            directoryFd, name,
            [&](const char* path) { return ::lgetxattr(path, attribute, value, size); },
            [&](int fd) { return ::fgetxattr(fd, attribute, value, size); });
    }
    ssize_t attribute(int fd, const char* attribute, void* value, size_t size) override {
        return ::fgetxattr(fd, attribute, value, size);
    }
    int setAttribute(int fd, const char* attribute, const void* value, size_t size) override {
        return ::fsetxattr(fd, attribute, value, size, 0);
    }
    int removeAttribute(int fd, const char* attribute) override {
        return ::fremovexattr(fd, attribute);
    }
    int inodeFlags(int fd, int* flags) override { return ::ioctl(fd, FS_IOC_GETFLAGS, flags); }
    // Appends to `names` without clearing it, so after a failure midway the names found so far
    // remain. Opening "." anew, unlike dup, gives a read position of its own, so the listing
    // starts at the beginning and leaves the caller's descriptor where it was.
    int listNames(int directoryFd, std::vector<std::string>& names) override {
        // fdopendir takes the descriptor over; the caller keeps its own.
        const int own = ::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (own < 0) {
            return -1;
        }
        DIR* handle = ::fdopendir(own);
        if (handle == nullptr) {
            // A failed fdopendir has not taken the descriptor over, so it is still closed here.
            const int failure = errno;
            ::close(own);
            errno = failure;
            return -1;
        }
        for (;;) {
            // readdir returns null both at the end and on an error, and only errno tells them
            // apart; it is cleared each turn because a call in between may have set it.
            errno = 0;
            const dirent* found = ::readdir(handle);
            if (found == nullptr) {
                const int failure = errno;
                ::closedir(handle);
                errno = failure;
                return failure == 0 ? 0 : -1;
            }
            if (std::strcmp(found->d_name, ".") != 0 && std::strcmp(found->d_name, "..") != 0) {
                names.emplace_back(found->d_name);
            }
        }
    }
};

// Returns the pointer by reference so that ScopedFileSystem can replace it. As a local static it
// is set on first use, whatever order other static objects are built in.
FileSystem*& Installed() {
    static FileSystem* installed = &SystemFileSystem();
    return installed;
}

}  // namespace

FileSystem& SystemFileSystem() {
    static SystemCalls system;
    return system;
}

FileSystem& CurrentFileSystem() {
    return *Installed();
}

// Only the address is kept, so `fileSystem` must outlive this object. Nested objects must end in
// reverse order, or an older pointer is put back too late.
ScopedFileSystem::ScopedFileSystem(FileSystem& fileSystem)
    : previous_(std::exchange(Installed(), &fileSystem)) {}

ScopedFileSystem::~ScopedFileSystem() {
    Installed() = previous_;
}

}  // namespace zorvane
