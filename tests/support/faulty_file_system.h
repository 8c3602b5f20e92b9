// The real file system with faults on demand: each call goes to the system
// unless the test asked for it to fail. Tests check what the code under test
// makes of the failure on real files: the text it reports, the earlier
// output left as it was, no temporary left behind.
#pragma once

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "file_system.h"

namespace zorvane::testing {

class FaultyFileSystem final : public FileSystem {
public:
    // Unnamed temporary files are refused, as on FUSE and some network file
    // systems, so outputs go through a named temporary.
    bool noUnnamedFiles = false;
    // Opening a file (not a directory) for reading fails with this errno.
    std::optional<int> openInputError;
    // Listing a directory fails with this errno.
    std::optional<int> listError;
    // Reading fails with `readError` from this offset on.
    std::optional<uint64_t> readErrorFrom;
    int readError = EIO;
    // Writing fails with `writeError` once this many bytes have been written.
    std::optional<uint64_t> writeErrorAfter;
    int writeError = ENOSPC;
    std::optional<int> accessError;
    std::optional<int> renameError;
    // Called before an input is opened: a test can remove it there, as
    // another program might between the listing and the run.
    std::function<void(const char* name)> beforeOpenInput;
    // Called before a directory is listed: a test can throw there, as
    // running out of memory would.
    std::function<void()> beforeList;
    // Called once, before the first read at or past `changeInputAt`, on the
    // thread that reads: a test changes the input there, as another program
    // might while it is converted.
    std::optional<uint64_t> changeInputAt;
    std::function<void()> changeInput;

    // How many named temporaries were created.
    int namedTemporaries = 0;

    int openAt(int directoryFd, const char* name, int flags, mode_t mode) override {
        if ((flags & O_TMPFILE) == O_TMPFILE && noUnnamedFiles) {
            return fail(EOPNOTSUPP);
        }
        const bool input = (flags & O_ACCMODE) == O_RDONLY && (flags & O_DIRECTORY) == 0;
        if (input && beforeOpenInput) {
            beforeOpenInput(name);
        }
        if (input && openInputError) {
            return fail(*openInputError);
        }
        const int fd = system().openAt(directoryFd, name, flags, mode);
        if (fd >= 0 && (flags & O_CREAT) != 0 && std::strncmp(name, ".zorvane-", 9) == 0) {
            ++namedTemporaries;
        }
        return fd;
    }
    int close(int fd) override { return system().close(fd); }
    ssize_t readAt(int fd, void* buffer, size_t size, off_t offset) override {
        if (changeInputAt && uint64_t(offset) >= *changeInputAt) {
            // The other thread's reads past the offset wait until it is done.
            std::call_once(inputChanged_, changeInput);
        }
        if (readErrorFrom && uint64_t(offset) >= *readErrorFrom) {
            return fail(readError);
        }
        if (readErrorFrom) {
            size = std::min<uint64_t>(size, *readErrorFrom - uint64_t(offset));
        }
        return system().readAt(fd, buffer, size, offset);
    }
    ssize_t write(int fd, const void* data, size_t size) override {
        if (writeErrorAfter && bytesWritten_ >= *writeErrorAfter) {
            return fail(writeError);
        }
        if (writeErrorAfter) {
            size = std::min<uint64_t>(size, *writeErrorAfter - bytesWritten_);
        }
        const ssize_t written = system().write(fd, data, size);
        bytesWritten_ += written > 0 ? uint64_t(written) : 0;
        return written;
    }
    int truncate(int fd, off_t size) override { return system().truncate(fd, size); }
    int status(int fd, struct stat* result) override { return system().status(fd, result); }
    int statusAt(int directoryFd, const char* name, struct stat* result, int flags) override {
        return system().statusAt(directoryFd, name, result, flags);
    }
    int accessAt(int directoryFd, const char* name, int mode) override {
        return accessError ? fail(*accessError) : system().accessAt(directoryFd, name, mode);
    }
    int changeMode(int fd, mode_t mode) override { return system().changeMode(fd, mode); }
    int changeOwner(int fd, uid_t owner, gid_t group) override {
        return system().changeOwner(fd, owner, group);
    }
    int linkOpenFile(int fd, int directoryFd, const char* name) override {
        return system().linkOpenFile(fd, directoryFd, name);
    }
    int renameAt(int fromDirectoryFd, const char* from, int toDirectoryFd,
                 const char* to) override {
        return renameError ? fail(*renameError)
                           : system().renameAt(fromDirectoryFd, from, toDirectoryFd, to);
    }
    int unlinkAt(int directoryFd, const char* name) override {
        return system().unlinkAt(directoryFd, name);
    }
    int listNames(int directoryFd, std::vector<std::string>& names) override {
        if (beforeList) {
            beforeList();
        }
        return listError ? fail(*listError) : system().listNames(directoryFd, names);
    }

private:
    static FileSystem& system() { return SystemFileSystem(); }
    static int fail(int errorNumber) {
        errno = errorNumber;
        return -1;
    }

    uint64_t bytesWritten_ = 0;
    std::once_flag inputChanged_;
};

}  // namespace zorvane::testing
