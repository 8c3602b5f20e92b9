/*
 * Passes output buffers to one writing thread through a ring of jobs, indexed by two running
 * counts, submitted_ and done_. One mutex guards ring, counts and error, and one condition
 * variable signals both ways, for a job queued and a job done. After a failed write the loop skips
 * the jobs behind it until submit() or a wait throws the error, or abandon() drops it.
 */
#include "background_writer.h"

#include <system_error>
#include <utility>

namespace zorvane {

// The loop returns only once the queue is empty, so sinks and buffers still queued must outlive
// this join.
BackgroundWriter::~BackgroundWriter() {
    if (thread_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
}

// A process at its limit of threads still converts, only without overlap.
bool BackgroundWriter::startThread() {
    if (!thread_.joinable() && !onCallerThread_) {
        try {
            thread_ = std::thread(&BackgroundWriter::writeLoop, this);
        } catch (const std::system_error&) {
            onCallerThread_ = true;
        }
    }
    return !onCallerThread_;
}

void BackgroundWriter::throwError() {
    if (error_) {
        std::rethrow_exception(std::exchange(error_, nullptr));
    }
}

void BackgroundWriter::submit(ByteSink& sink, const char* data, size_t size) {
    if (!startThread()) {
        sink.write(data, size);
        return;
    }
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return submitted_ - done_ < kMaxQueued; });
        throwError();
        // Job 5 goes into slot 1, free by now: the wait above held until job 1 was done.
        jobs_[submitted_ % kMaxQueued] = Job{&sink, data, size};
        ++submitted_;
    }
    changed_.notify_all();
}

void BackgroundWriter::waitUntilQueued(size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this, count] { return submitted_ - done_ <= count; });
    throwError();
}

void BackgroundWriter::abandon() noexcept {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return submitted_ == done_; });
    error_ = nullptr;
}

void BackgroundWriter::writeLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return submitted_ != done_ || stopping_; });
        if (submitted_ == done_) {
            return;
        }
        const Job job = jobs_[done_ % kMaxQueued];
        const bool failedBefore = error_ != nullptr;
        lock.unlock();
        std::exception_ptr error;
        if (!failedBefore) {
            try {
                job.sink->write(job.data, job.size);
            } catch (...) {
                error = std::current_exception();
            }
        }
        lock.lock();
        if (error) {
            error_ = error;
        }
        // Counted for failed and skipped jobs too, or the waits would never end, and only after
        // the write, since the buffer is in use until then.
        ++done_;
        changed_.notify_all();
    }
}

}  // namespace zorvane
