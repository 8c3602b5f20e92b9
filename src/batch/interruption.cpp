#include "interruption.h"

#include <signal.h>

#include <atomic>

#include "temporary_cleanup.h"

namespace zorvane {

namespace {

StopFlag* stopOnInterrupt = nullptr;
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void Interrupt(int signal) {
    if (interrupted.exchange(true)) {
        RemoveTemporariesAndDie(signal);
    }
    stopOnInterrupt->request();
}

}  // namespace

void StopOnInterrupt(StopFlag& stop) {
    stopOnInterrupt = &stop;
    struct sigaction current = {};
    ::sigaction(SIGINT, nullptr, &current);
    if (current.sa_handler == SIG_IGN) {  // started in the background by a shell
        return;
    }
    struct sigaction handler = {};
    handler.sa_handler = Interrupt;
    sigemptyset(&handler.sa_mask);
    ::sigaction(SIGINT, &handler, nullptr);
}

void EndAsInterrupted() {
    RemoveTemporariesAndDie(SIGINT);
}

}  // namespace zorvane
