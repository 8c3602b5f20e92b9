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
#include <map>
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

    // Extended attributes: each kind of call fails with its errno when set.
    std::optional<int> listAttributesError;
    std::optional<int> attributeAtError;
    std::optional<int> setAttributeError;
    std::optional<int> removeAttributeError;
    // When set, the extended attributes of every file looked up by name (the
    // one to be replaced), name -> value, instead of the system's; those of
    // open files are then `openFileAttributes`, which the calls on an open
    // file read and change, and those of open folders `folderAttributes`:
    // a test can give files attributes its file system would refuse, such
    // as another security module's labels.
    std::optional<std::map<std::string, std::string>> namedFileAttributes;
    std::map<std::string, std::string> openFileAttributes;
    std::map<std::string, std::string> folderAttributes;
    // The flags of every file and folder, as chattr(1) sets them; or the
    // errno reading them fails with.
    std::optional<int> inodeFlagsAre;
    std::optional<int> inodeFlagsError;

    // How many named temporaries were created, and how many unnamed ones
    // were given a name.
    int namedTemporaries = 0;
    int linkedTemporaries = 0;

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
        const int linked = system().linkOpenFile(fd, directoryFd, name);
        linkedTemporaries += linked == 0 ? 1 : 0;
        return linked;
    }
    int renameAt(int fromDirectoryFd, const char* from, int toDirectoryFd,
                 const char* to) override {
        return renameError ? fail(*renameError)
                           : system().renameAt(fromDirectoryFd, from, toDirectoryFd, to);
    }
    int unlinkAt(int directoryFd, const char* name) override {
        return system().unlinkAt(directoryFd, name);
    }
    ssize_t listAttributesAt(int directoryFd, const char* name, char* list, size_t size) override {
        if (listAttributesError) {
            return fail(*listAttributesError);
        }
        if (!namedFileAttributes) {
            return system().listAttributesAt(directoryFd, name, list, size);
        }
        std::string names;
        for (const auto& [attribute, value] : *namedFileAttributes) {
            names.append(attribute).push_back('\0');
        }
        return answer(names, list, size);
    }
    ssize_t attributeAt(int directoryFd, const char* name, const char* attribute, void* value,
                        size_t size) override {
        if (attributeAtError) {
            return fail(*attributeAtError);
        }
        if (!namedFileAttributes) {
            return system().attributeAt(directoryFd, name, attribute, value, size);
        }
        const auto found = namedFileAttributes->find(attribute);
        return found == namedFileAttributes->end() ? fail(ENODATA)
                                                   : answer(found->second, value, size);
    }
    ssize_t attribute(int fd, const char* attribute, void* value, size_t size) override {
        if (!namedFileAttributes) {
            return system().attribute(fd, attribute, value, size);
        }
        struct stat status;
        const auto& attributes = system().status(fd, &status) == 0 && S_ISDIR(status.st_mode)
                                     ? folderAttributes
                                     : openFileAttributes;
        const auto found = attributes.find(attribute);
        return found == attributes.end() ? fail(ENODATA) : answer(found->second, value, size);
    }
    int setAttribute(int fd, const char* attribute, const void* value, size_t size) override {
        if (setAttributeError) {
            return fail(*setAttributeError);
        }
        if (!namedFileAttributes) {
            return system().setAttribute(fd, attribute, value, size);
        }
        openFileAttributes[attribute].assign(static_cast<const char*>(value), size);
        return 0;
    }
    int removeAttribute(int fd, const char* attribute) override {
        if (removeAttributeError) {
            return fail(*removeAttributeError);
        }
        if (!namedFileAttributes) {
            return system().removeAttribute(fd, attribute);
        }
        return openFileAttributes.erase(attribute) == 1 ? 0 : fail(ENODATA);
    }
    int inodeFlags(int fd, int* flags) override {
        if (inodeFlagsError) {
            return fail(*inodeFlagsError);
        }
        if (inodeFlagsAre) {
            *flags = *inodeFlagsAre;
            return 0;
        }
        return system().inodeFlags(fd, flags);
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
    // As the attribute calls answer: the size when asked with none, ERANGE
    // when the buffer is too small.
    static ssize_t answer(const std::string& bytes, void* buffer, size_t size) {
        if (size == 0) {
            return ssize_t(bytes.size());
        }
        if (size < bytes.size()) {
            return fail(ERANGE);
        }
        std::memcpy(buffer, bytes.data(), bytes.size());
        return ssize_t(bytes.size());
    }

    uint64_t bytesWritten_ = 0;
    std::once_flag inputChanged_;
};

}  // namespace zorvane::testing
