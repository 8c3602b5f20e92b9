// Writes full output buffers on a second thread while the converter fills
// the next ones, so that converting and the kernel's copying of the output
// overlap instead of taking turns. Several buffers may wait their turn:
// on a busy machine the writing thread is not always scheduled at once, and
// the converter should not stop for every such gap. One writer serves a
// whole run: its thread starts with the first buffer handed over and ends
// with the run. Where no thread can be started, it writes on the caller's
// thread.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

#include "byte_stream.h"

namespace zorvane {

class BackgroundWriter {
public:
    static constexpr size_t kMaxQueued = 4;

    BackgroundWriter() = default;
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Queues `size` bytes from `data` to be written to `sink` after those
    // queued before; waits while kMaxQueued writes are queued. `data` must
    // stay untouched until waitUntilQueued() says its write is done.
    // Throws the error of an earlier write, if any.
    void submit(ByteSink& sink, const char* data, size_t size);

    // Waits until at most `count` writes are queued or under way; throws
    // the error of a write, if any. 0 waits for all.
    void waitUntilQueued(size_t count);
    void wait() { waitUntilQueued(0); }

    // Waits until every write is done and forgets their errors: for output
    // that is thrown away.
    void abandon() noexcept;

private:
    struct Job {
        ByteSink* sink;
        const char* data;
        size_t size;
    };

    bool startThread();
    void writeLoop();
    void throwError();

    std::array<Job, kMaxQueued> jobs_{};
    uint64_t submitted_ = 0;
    uint64_t done_ = 0;
    bool stopping_ = false;
    bool onCallerThread_ = false;
    std::exception_ptr error_;  // the first failed write; later ones are skipped
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

}  // namespace zorvane
