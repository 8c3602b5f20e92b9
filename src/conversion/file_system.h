// The file-system calls the core makes, behind one interface, so that tests
// can make any of them fail the way a full disk, a flaky network file
// system or a file removed by another program does, while the code under
// test still works on real files. Calls return what the system calls
// return and set errno the same way.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace zorvane {

class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual int openAt(int directoryFd, const char* name, int flags, mode_t mode) = 0;
    virtual int close(int fd) = 0;
    virtual ssize_t readAt(int fd, void* buffer, size_t size, off_t offset) = 0;
    virtual ssize_t write(int fd, const void* data, size_t size) = 0;
    virtual int truncate(int fd, off_t size) = 0;
    virtual int status(int fd, struct stat* result) = 0;
    virtual int statusAt(int directoryFd, const char* name, struct stat* result, int flags) = 0;
    // faccessat(2) with AT_EACCESS: may this process, as it is now, do `mode`?
    virtual int accessAt(int directoryFd, const char* name, int mode) = 0;
    virtual int changeMode(int fd, mode_t mode) = 0;
    virtual int changeOwner(int fd, uid_t owner, gid_t group) = 0;
    // Gives the open unnamed file `fd` the name `name` in `directoryFd`.
    virtual int linkOpenFile(int fd, int directoryFd, const char* name) = 0;
    virtual int renameAt(int fromDirectoryFd, const char* from, int toDirectoryFd,
                         const char* to) = 0;
    virtual int unlinkAt(int directoryFd, const char* name) = 0;
    // Extended attributes, as llistxattr(2), lgetxattr(2), fgetxattr(2),
    // fsetxattr(2) and fremovexattr(2) have them: those of `name` in
    // `directoryFd` are its own, should it be a link.
    virtual ssize_t listAttributesAt(int directoryFd, const char* name, char* list,
                                     size_t size) = 0;
    virtual ssize_t attributeAt(int directoryFd, const char* name, const char* attribute,
                                void* value, size_t size) = 0;
    virtual ssize_t attribute(int fd, const char* attribute, void* value, size_t size) = 0;
    virtual int setAttribute(int fd, const char* attribute, const void* value, size_t size) = 0;
    virtual int removeAttribute(int fd, const char* attribute) = 0;
    // The flags chattr(1) sets (FS_APPEND_FL, FS_IMMUTABLE_FL...), read with
    // the FS_IOC_GETFLAGS ioctl.
    virtual int inodeFlags(int fd, int* flags) = 0;
    // Every name in the directory but "." and "..", in the order the system
    // reports them; 0, or -1 with errno set.
    virtual int listNames(int directoryFd, std::vector<std::string>& names) = 0;
};

// The real system calls.
FileSystem& SystemFileSystem();

// The file system the core uses; the system's unless a test put another in
// its place. Not to be swapped while a conversion runs.
FileSystem& CurrentFileSystem();

// Puts `fileSystem` in place for as long as the object lives.
class ScopedFileSystem {
public:
    explicit ScopedFileSystem(FileSystem& fileSystem);
    ~ScopedFileSystem();
    ScopedFileSystem(const ScopedFileSystem&) = delete;
    ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

private:
    FileSystem* previous_;
};

}  // namespace zorvane
