// The output buffers waiting for the second thread to write them, in the
// order they were handed over. It keeps no lock of its own: BackgroundIo
// holds its lock around every call, and lets go of it only while a job's
// bytes are written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>

#include "byte_stream.h"

namespace zorvane {

// Invariant: the jobs from written_ to submitted_ are queued, the oldest of
// them perhaps being written, and there are at most kMaxQueued of them. A
// job's bytes stay untouched by their owner until written_ has passed it.
// After a write fails, the jobs behind it are dropped unwritten, and the
// first error is kept until the converter takes it.
class WriteQueue {
public:
    static constexpr size_t kMaxQueued = 4;

    struct Job {
        ByteSink* sink;
        const char* data;
        size_t size;
    };

    // Queued or being written.
    size_t outstanding() const { return size_t(submitted_ - written_); }
    bool full() const { return outstanding() >= kMaxQueued; }

    // Only while it is not full.
    void push(const Job& job);

    // The job to write next; only while one is outstanding.
    const Job& oldest() const { return jobs_[written_ % kMaxQueued]; }

    // Writes the oldest job, without the lock: `skip` when an earlier write
    // failed. Returns the write's error.
    static std::exception_ptr write(const Job& job, bool skip) noexcept;

    // The oldest job is done, with `error` if its write failed.
    void done(std::exception_ptr error);

    bool failed() const { return error_ != nullptr; }
    // Throws the first error, once.
    void throwError();
    // For output that is thrown away.
    void forgetError() { error_ = nullptr; }

private:
    std::array<Job, kMaxQueued> jobs_{};
    uint64_t submitted_ = 0;
    uint64_t written_ = 0;
    std::exception_ptr error_;
};

}  // namespace zorvane
