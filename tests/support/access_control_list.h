// POSIX access control lists for tests, written straight into the extended
// attribute the kernel keeps them in, so that no acl tools are needed.
#pragma once

#include <endian.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

namespace zorvane::testing {

inline constexpr char kAccessAcl[] = "system.posix_acl_access";
inline constexpr char kDefaultAcl[] = "system.posix_acl_default";

struct AclEntry {
    uint16_t tag;  // ACL_USER_OBJ...
    uint16_t permissions;
    uint32_t id = uint32_t(ACL_UNDEFINED_ID);  // of ACL_USER and ACL_GROUP entries
};

// The attribute's value: entries in the kernel's order, by tag, then id.
inline std::string AclValue(std::initializer_list<AclEntry> entries) {
    std::string value;
    const auto append = [&value](const auto& field) {
        value.append(reinterpret_cast<const char*>(&field), sizeof field);
    };
    append(posix_acl_xattr_header{htole32(POSIX_ACL_XATTR_VERSION)});
    for (const AclEntry& entry : entries) {
        append(posix_acl_xattr_entry{htole16(entry.tag), htole16(entry.permissions),
                                     htole32(entry.id)});
    }
    return value;
}

// The value of `attribute` on `path`, or nullopt if it has none.
inline std::optional<std::string> AttributeOf(const std::string& path, const char* attribute) {
    char value[1024];
    const ssize_t size = ::lgetxattr(path.c_str(), attribute, value, sizeof value);
    if (size < 0) {
        return std::nullopt;
    }
    return std::string(value, size_t(size));
}

// Why `path`'s file system takes no access control list, or nullopt if it
// took `value` as `attribute`.
inline std::optional<std::string> SetAcl(const std::string& path, const char* attribute,
                                         const std::string& value) {
    if (::setxattr(path.c_str(), attribute, value.data(), value.size(), 0) == 0) {
        return std::nullopt;
    }
    return std::string("the file system of ") + path +
           " takes no POSIX access control list: " + std::strerror(errno);
}

}  // namespace zorvane::testing
