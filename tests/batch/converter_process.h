// The batch converter started as a process, the way a user or a script
// starts it: its arguments, working folder, environment and standard
// streams, and what it printed and how it ended.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "other_user.h"

namespace zorvane::testing {

using Strings = std::vector<std::string>;

struct Outcome {
    int exitStatus = -1;
    int signal = 0;  // the signal that ended the converter, if one did
    std::string out;
    std::string err;
};

inline std::string ReadFromStart(int fd) {
    std::string bytes;
    char buffer[4096];
    ssize_t got;
    while ((got = ::pread(fd, buffer, sizeof buffer, off_t(bytes.size()))) > 0) {
        bytes.append(buffer, size_t(got));
    }
    return bytes;
}

inline std::string ReadAll(std::FILE* file) {
    std::rewind(file);
    std::string bytes;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, got);
    }
    return bytes;
}

enum class StandardOutput { File, DiskFull, Closed };

struct Launch {
    Launch(Strings given, std::string folder)
        : arguments(std::move(given)), workingDirectory(std::move(folder)) {}

    Strings arguments;
    std::string workingDirectory;
    // Added to the environment, "NAME=value".
    Strings environment;
    StandardOutput standardOutput = StandardOutput::File;
    // Standard error on a terminal instead of a file.
    bool errorOnTerminal = false;
    // The working folder is deleted once the converter stands in it.
    bool deleteWorkingDirectory = false;
    std::optional<zorvane::testing::OrdinaryUser> user;
    // The largest file the converter may write, as `ulimit -f` sets it.
    std::optional<rlim_t> fileSizeLimit;
};

// The fault shim of the tests, preloaded with these conditions.
inline Strings WithFaultShim(Strings conditions) {
    conditions.push_back(std::string("LD_PRELOAD=") + ZORVANE_FAULT_SHIM);
    // A sanitized converter insists on its runtime coming first.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    conditions.push_back(std::string("ASAN_OPTIONS=verify_asan_link_order=0") +
                         (sanitizer != nullptr ? std::string(":") + sanitizer : ""));
    return conditions;
}

// The converter's path for `user`: the build tree's own binary for the user
// running the tests, and for another user a copy of it in a folder anyone
// may enter, since the build tree may lie in a private folder (a clone in
// /root, or in one made by mktemp -d) that the other user cannot reach.
inline std::string ConverterFor(const std::optional<zorvane::testing::OrdinaryUser>& user) {
    if (!user) {
        return ZORVANE_CONVERT;
    }
    // Removed when the tests end.
    struct SharedFolder {
        std::string path =
            (std::filesystem::temp_directory_path() / "zorvane-convert-copy-XXXXXX").string();
        SharedFolder() {
            if (::mkdtemp(path.data()) == nullptr) {
                ADD_FAILURE() << "no temporary folder";
            }
        }
        ~SharedFolder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const SharedFolder shared;
    static const std::string copy = [] {
        const std::string path = shared.path + "/zorvane-convert";
        const int from = ::open(ZORVANE_CONVERT, O_RDONLY | O_CLOEXEC);
        const int to = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
        char buffer[65536];
        ssize_t got = 0;
        while (from >= 0 && to >= 0 && (got = ::read(from, buffer, sizeof buffer)) > 0) {
            if (::write(to, buffer, size_t(got)) != got) {
                got = -1;
                break;
            }
        }
        const bool copied = from >= 0 && to >= 0 && got == 0;
        ::close(from);
        ::close(to);
        // umask may have narrowed both.
        if (!copied || ::chmod(shared.path.c_str(), 0755) != 0 ||
            ::chmod(path.c_str(), 0755) != 0) {
            ADD_FAILURE() << "could not copy " << ZORVANE_CONVERT
                          << " where another user reaches it";
        }
        return path;
    }();
    return copy;
}

// The converter as a user or a script starts it, with nothing on its
// standard input.
class Converter {
public:
    explicit Converter(const Launch& launch) {
        out_ = std::tmpfile();
        err_ = std::tmpfile();
        if (out_ == nullptr || err_ == nullptr) {
            ADD_FAILURE() << "no temporary files";
            return;
        }
        int terminal = -1;
        if (launch.errorOnTerminal) {
            master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
                (terminal = ::open(::ptsname(master_), O_RDWR | O_NOCTTY)) < 0) {
                ADD_FAILURE() << "no terminal";
                return;
            }
        }
        const std::string program = ConverterFor(launch.user);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : launch.arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        Strings environment = launch.environment;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            environment.emplace_back(*variable);
        }
        std::vector<char*> envp;
        for (std::string& variable : environment) {
            envp.push_back(variable.data());
        }
        envp.push_back(nullptr);

        pid_ = ::fork();
        if (pid_ == 0) {
            const int nothing = ::open("/dev/null", O_RDONLY);
            const int full = ::open("/dev/full", O_WRONLY);
            const int out =
                launch.standardOutput == StandardOutput::DiskFull ? full : ::fileno(out_);
            const int err = launch.errorOnTerminal ? terminal : ::fileno(err_);
            if (nothing < 0 || ::dup2(nothing, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
                ::chdir(launch.workingDirectory.c_str()) != 0) {
                ::_exit(126);
            }
            if (launch.standardOutput == StandardOutput::Closed) {
                ::close(1);
            }
            if (launch.deleteWorkingDirectory && ::rmdir(launch.workingDirectory.c_str()) != 0) {
                ::_exit(126);
            }
            if (launch.user && (::setgroups(0, nullptr) != 0 || ::setgid(launch.user->gid) != 0 ||
                                ::setuid(launch.user->uid) != 0)) {
                ::_exit(126);
            }
            if (launch.fileSizeLimit) {
                const rlimit limit{*launch.fileSizeLimit, *launch.fileSizeLimit};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                    ::_exit(126);
                }
            }
            ::alarm(60);  // a converter that hangs is ended, and the test fails
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        if (terminal >= 0) {
            ::close(terminal);
        }
    }
    ~Converter() {
        if (out_ != nullptr) {
            std::fclose(out_);
        }
        if (err_ != nullptr) {
            std::fclose(err_);
        }
        if (master_ >= 0) {
            ::close(master_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    pid_t pid() const { return pid_; }

    // What the running converter has printed so far, read without moving
    // the offset it writes at.
    std::string outputSoFar() const { return ReadFromStart(::fileno(out_)); }
    std::string errorSoFar() const { return ReadFromStart(::fileno(err_)); }

    Outcome finish() {
        Outcome outcome;
        int status = 0;
        for (;;) {
            readTerminal(outcome.err);
            const pid_t ended = ::waitpid(pid_, &status, master_ >= 0 ? WNOHANG : 0);
            if (ended == pid_) {
                break;
            }
            if (ended < 0) {
                ADD_FAILURE() << "could not run " << ZORVANE_CONVERT;
                return outcome;
            }
        }
        readTerminal(outcome.err);
        if (WIFEXITED(status)) {
            outcome.exitStatus = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            outcome.signal = WTERMSIG(status);
        }
        outcome.out = ReadAll(out_);
        if (master_ < 0) {
            outcome.err = ReadAll(err_);
        }
        return outcome;
    }

private:
    void readTerminal(std::string& into) {
        if (master_ < 0) {
            return;
        }
        pollfd ready{master_, POLLIN, 0};
        while (::poll(&ready, 1, 20) > 0 && (ready.revents & POLLIN) != 0) {
            char buffer[4096];
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got <= 0) {
                return;
            }
            into.append(buffer, size_t(got));
        }
    }

    std::FILE* out_ = nullptr;
    std::FILE* err_ = nullptr;
    int master_ = -1;
    pid_t pid_ = -1;
};

inline Outcome RunConverter(const Launch& launch) {
    Converter converter(launch);
    Outcome outcome = converter.finish();
    if (outcome.signal != 0) {
        ADD_FAILURE() << "the converter ended by signal " << outcome.signal;
    }
    return outcome;
}

inline Outcome RunConverter(const Strings& arguments, const std::string& workingDirectory) {
    return RunConverter(Launch{arguments, workingDirectory});
}

}  // namespace zorvane::testing
