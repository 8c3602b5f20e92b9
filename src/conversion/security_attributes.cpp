#include "security_attributes.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "file_system.h"
#include "io_error.h"

namespace zorvane {

namespace {

constexpr char kAccessControlList[] = "system.posix_acl_access";
constexpr char kDefaultAccessControlList[] = "system.posix_acl_default";

// A file capability grants rights to whoever runs the file, and the
// integrity modules' hashes speak of the earlier bytes: neither belongs to
// new contents, as the set-ID bits do not. The kernel itself drops them
// when a file is written.
bool IsSecurityLabel(std::string_view attribute) {
    constexpr std::string_view kNamespace = "security.";
    return attribute.substr(0, kNamespace.size()) == kNamespace &&
           attribute != "security.capability" && attribute != "security.ima" &&
           attribute != "security.evm";
}

// Calls read(buffer, size) until `into` holds the whole answer: a list or a
// value may grow between asking for its size and reading it. False, with
// errno as the call left it, when the call fails.
template <typename Read>
bool ReadWhole(Read read, std::string& into) {
    into.resize(256);  // room for what most files have, in one call
    for (;;) {
        const ssize_t got = read(into.data(), into.size());
        if (got >= 0) {
            into.resize(size_t(got));
            return true;
        }
        if (errno != ERANGE) {
            return false;
        }
        const ssize_t needed = read(nullptr, 0);
        if (needed < 0) {
            return false;
        }
        into.resize(size_t(needed) + 1);
    }
}

// Gives `fd` the replaced file's value of `attribute`; false if the
// replaced file no longer has it. A label the new file has already is
// left alone: setting a label, even its own, may take a permission the
// user lacks, and a new file in the same folder mostly gets the same one.
bool CarryOver(FileSystem& fileSystem, int directoryFd, const char* name, const char* attribute,
               int fd, bool unlessAlreadyThere) {
    std::string value;
    if (!ReadWhole(
            [&](char* buffer, size_t size) {
                return fileSystem.attributeAt(directoryFd, name, attribute, buffer, size);
            },
            value)) {
        if (errno == ENODATA) {
            return false;
        }
        ThrowIoError();
    }
    if (unlessAlreadyThere) {
        std::string own;
        if (ReadWhole(
                [&](char* buffer, size_t size) {
                    return fileSystem.attribute(fd, attribute, buffer, size);
                },
                own) &&
            own == value) {
            return true;
        }
    }
    // Failing here fails the file rather than leave it with wider rights:
    // the mode alone cannot stand in for a list that keeps a named user or
    // group from what the others may do.
    if (fileSystem.setAttribute(fd, attribute, value.data(), value.size()) != 0) {
        ThrowIoError();
    }
    return true;
}

// The list a new file took from its folder's default one. Asked first:
// removing one that is not there still costs ext4 a journal transaction.
void DropAccessControlList(FileSystem& fileSystem, int fd) {
    if (fileSystem.attribute(fd, kAccessControlList, nullptr, 0) < 0) {
        if (errno == ENODATA || errno == ENOTSUP) {
            return;
        }
        ThrowIoError();
    }
    if (fileSystem.removeAttribute(fd, kAccessControlList) != 0 && errno != ENODATA) {
        ThrowIoError();
    }
}

}  // namespace

// User attributes (user.*) stay behind: they are the user's notes on the
// earlier bytes (where they came from, a checksum, an indexer's state),
// which a new conversion makes untrue, and they grant no one anything.
void TakeOverSecurityAttributes(int directoryFd, const char* name, int fd,
                                bool folderGivesAccessControlList) {
    FileSystem& fileSystem = CurrentFileSystem();
    std::string names;
    if (!ReadWhole(
            [&](char* buffer, size_t size) {
                return fileSystem.listAttributesAt(directoryFd, name, buffer, size);
            },
            names)) {
        // No extended attributes on this file system, or the file is gone
        // since it was looked at: either way nothing of it is replaced.
        if (errno == ENOTSUP || errno == ENOENT) {
            return;
        }
        ThrowIoError();
    }
    bool accessControlList = false;
    for (size_t start = 0; start < names.size();) {
        const char* attribute = names.c_str() + start;
        start += std::strlen(attribute) + 1;
        if (std::strcmp(attribute, kAccessControlList) == 0) {
            accessControlList = CarryOver(fileSystem, directoryFd, name, attribute, fd, false);
        } else if (IsSecurityLabel(attribute)) {
            CarryOver(fileSystem, directoryFd, name, attribute, fd, true);
        }
    }
    if (!accessControlList && folderGivesAccessControlList) {
        DropAccessControlList(fileSystem, fd);
    }
}

bool HasDefaultAccessControlList(int directoryFd) {
    return CurrentFileSystem().attribute(directoryFd, kDefaultAccessControlList, nullptr, 0) >= 0 ||
           (errno != ENODATA && errno != ENOTSUP);
}

}  // namespace zorvane
