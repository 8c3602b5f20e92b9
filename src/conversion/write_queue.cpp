/*
 * Moves jobs through a ring buffer whose two counters only grow, and holds on to a write error
 * until it is rethrown.
 */
#include "write_queue.h"

#include <utility>

namespace zorvane {

void WriteQueue::push(const Job& job) {
    // With four places, the sixth job (submitted_ is 5) goes to index 1.
    jobs_[submitted_ % kMaxQueued] = job;
    ++submitted_;
}

std::exception_ptr WriteQueue::write(const Job& job, bool skip) noexcept {
    if (skip) {
        return nullptr;
    }
    try {
        job.sink->write(job.data, job.size);
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

void WriteQueue::done(std::exception_ptr error) {
    // Skipped jobs pass null, which leaves the earlier error in place.
    if (error) {
        error_ = error;
    }
    ++written_;
}

void WriteQueue::throwError() {
    if (error_) {
        std::rethrow_exception(std::exchange(error_, nullptr));
    }
}

}  // namespace zorvane
