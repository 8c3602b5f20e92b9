// Named temporary files that a deadly signal must not leave behind. Where
// the file system has no unnamed files, an output is written under a
// ".zorvane-" name until it is complete; a Ctrl-C, SIGTERM or SIGHUP then
// removes that name before the program dies of the signal.
#pragma once

#include <csignal>

namespace zorvane {

// Remembers `name` in `directoryFd` for removal on a signal, for as long as
// the object lives. Name and descriptor are copied into storage that a
// signal handler can read without allocating or locking. A name is best
// registered before the file is created, and released after it is gone or
// renamed: removing a name that does not exist does no harm.
class TemporaryOnSignal {
public:
    TemporaryOnSignal() = default;
    TemporaryOnSignal(int directoryFd, const char* name) noexcept;
    ~TemporaryOnSignal();
    TemporaryOnSignal(TemporaryOnSignal&& other) noexcept;
    TemporaryOnSignal& operator=(TemporaryOnSignal&& other) noexcept;

private:
    void release() noexcept;
    int slot_ = -1;
};

// Async-signal-safe: removes every registered temporary. Also for a front
// end that ends the process while a conversion still runs on another
// thread, whose destructors will never run.
void RemoveTemporariesNow() noexcept;

// Async-signal-safe: removes the temporaries, then dies of `signal` with
// its default action, so the parent sees how the program ended.
[[noreturn]] void RemoveTemporariesAndDie(int signal) noexcept;

// Installs RemoveTemporariesAndDie for SIGINT, SIGTERM and SIGHUP, except
// where the signal is ignored (a program started with nohup keeps ignoring
// SIGHUP). Each front end calls it first thing in main.
//
// It also ignores SIGXFSZ. Past a file-size limit (ulimit -f) that signal
// would kill the program without a word, with a named temporary left behind
// and the window gone; ignored, the write fails with EFBIG instead, which is
// reported, naming the file, and cleaned up like any other write error.
void RemoveTemporariesOnDeadlySignals();

}  // namespace zorvane
