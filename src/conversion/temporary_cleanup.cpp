/*
 * Keeps a fixed table of slots, each holding a directory descriptor and a file name, so a signal
 * handler can unlink temporaries with no allocation or lock. Registering claims a free slot, fills
 * it, then arms it; releasing frees it. Atomic exchanges on the state decide between the two
 * sides: a handler takes armed slots only.
 */
#include "temporary_cleanup.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace zorvane {

namespace {

// A run writes one output at a time; a few slots leave room for a front end
// that converts beside a test or a second run.
constexpr int kSlots = 8;
// Counts the terminating null, so the longest name that fits has 63 characters.
constexpr size_t kNameCapacity = 64;

// kFilling hides a half-written slot from the handler; nothing here leads out of kTakenBySignal.
enum SlotState : int { kFree, kFilling, kArmed, kTakenBySignal };

struct Slot {
    std::atomic<int> state{kFree};
    int directoryFd = -1;
    char name[kNameCapacity] = {};
};

Slot slots[kSlots];
// A lock inside the atomic could deadlock a handler that interrupted its holder.
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int kDeadlySignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

TemporaryOnSignal::TemporaryOnSignal(int directoryFd, const char* name) noexcept {
    const size_t length = std::strlen(name);
    if (length >= kNameCapacity) {
        return;
    }
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (slots[i].state.compare_exchange_strong(expected, kFilling)) {
            slots[i].directoryFd = directoryFd;
            std::memcpy(slots[i].name, name, length + 1);
            // Armed last, so a handler that sees kArmed finds the descriptor and name complete.
            slots[i].state.store(kArmed);
            slot_ = i;
            return;
        }
    }
}

TemporaryOnSignal::~TemporaryOnSignal() {
    release();
}

TemporaryOnSignal::TemporaryOnSignal(TemporaryOnSignal&& other) noexcept
    : slot_(std::exchange(other.slot_, -1)) {}

TemporaryOnSignal& TemporaryOnSignal::operator=(TemporaryOnSignal&& other) noexcept {
    if (this != &other) {
        release();
        slot_ = std::exchange(other.slot_, -1);
    }
    return *this;
}

void TemporaryOnSignal::release() noexcept {
    if (slot_ >= 0) {
        // A slot a handler has taken stays taken: the process is ending.
        int expected = kArmed;
        slots[slot_].state.compare_exchange_strong(expected, kFree);
        slot_ = -1;
    }
}

void RemoveTemporariesNow() noexcept {
    // The interrupted code may be about to read errno, which unlinkat can overwrite.
    const int savedErrno = errno;
    for (Slot& slot : slots) {
        int expected = kArmed;
        if (slot.state.compare_exchange_strong(expected, kTakenBySignal)) {
            ::unlinkat(slot.directoryFd, slot.name, 0);
        }
    }
    errno = savedErrno;
}

void RemoveTemporariesAndDie(int signal) noexcept {
    RemoveTemporariesNow();
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    // The signal is blocked while its own handler runs: unless unblocked, raise would leave it
    // pending and return.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);  // not reached: the default action of these signals ends the process
}

void RemoveTemporariesOnDeadlySignals() {
    ::signal(SIGXFSZ, SIG_IGN);
    for (const int signal : kDeadlySignals) {
        struct sigaction current = {};
        ::sigaction(signal, nullptr, &current);
        if (current.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction cleanup = {};
        cleanup.sa_handler = [](int caught) { RemoveTemporariesAndDie(caught); };
        sigemptyset(&cleanup.sa_mask);
        // Blocks all three while the handler runs, so a second one cannot cut the cleanup short.
        for (const int other : kDeadlySignals) {
            sigaddset(&cleanup.sa_mask, other);
        }
        ::sigaction(signal, &cleanup, nullptr);
    }
}

}  // namespace zorvane
