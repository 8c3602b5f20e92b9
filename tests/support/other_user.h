// Code run as an ordinary user, for the rules that hold for one but not for
// root. Only root can become another user; other tests skip.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace zorvane::testing {

struct OrdinaryUser {
    uid_t uid;
    gid_t gid;
};

// The account "nobody", when this process may become it.
inline std::optional<OrdinaryUser> OrdinaryUserToBecome() {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || nobody == nullptr) {
        return std::nullopt;
    }
    return OrdinaryUser{nobody->pw_uid, nobody->pw_gid};
}

inline constexpr const char* kNeedsRoot =
    "needs root, to become an ordinary user and to own files as another user";

// Runs `body` in a child process that has become `user`; returns what body
// returned, or -1 if the child could not become the user or died.
inline int RunAs(const OrdinaryUser& user, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) {
            ::_exit(255);
        }
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == 255) {
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace zorvane::testing
