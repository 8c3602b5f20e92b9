/*
 * Turns a first SIGINT, or SIGTERM where asked for, into a stop request, and a second signal into
 * removal of temporaries and death. The handler works through the file-level variables, so they
 * are set before it is installed.
 */
#include "interruption.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include <atomic>

#include "temporary_cleanup.h"

namespace zorvane {

namespace {

StopFlag* stopOnInterrupt = nullptr;
std::atomic<int> wakeOnInterrupt{-1};
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void Interrupt(int signal) {
    // One flag serves both signals: SIGINT, then SIGTERM, dies with SIGTERM.
    if (interrupted.exchange(true)) {
        RemoveTemporariesAndDie(signal);
    }
    stopOnInterrupt->request();
    if (const int wake = wakeOnInterrupt.load(); wake >= 0) {
        // write() may change errno, which the interrupted code may be about to read.
        const int savedErrno = errno;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
        errno = savedErrno;
    }
}

void CatchUnlessIgnored(int signal) {
    struct sigaction current = {};
    ::sigaction(signal, nullptr, &current);
    if (current.sa_handler == SIG_IGN) {  // started in the background by a shell
        return;
    }
    struct sigaction handler = {};
    handler.sa_handler = Interrupt;
    sigemptyset(&handler.sa_mask);
    // Holds the other signal back in this thread until the handler returns.
    sigaddset(&handler.sa_mask, SIGINT);
    sigaddset(&handler.sa_mask, SIGTERM);
    ::sigaction(signal, &handler, nullptr);
}

}  // namespace

void StopOnInterrupt(StopFlag& stop) {
    stopOnInterrupt = &stop;
    CatchUnlessIgnored(SIGINT);
}

void StopOnInterruptOrTerminate(StopFlag& stop, int wakeFd) {
    // With a negative descriptor the handler sets only the flag and wakes nobody.
    wakeOnInterrupt = wakeFd;
    stopOnInterrupt = &stop;
    CatchUnlessIgnored(SIGINT);
    CatchUnlessIgnored(SIGTERM);
}

void EndAsInterrupted() {
    RemoveTemporariesAndDie(SIGINT);
}

}  // namespace zorvane
