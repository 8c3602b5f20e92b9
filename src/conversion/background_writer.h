// Writes full output buffers on a second thread while the converter fills
// the next one, so that converting and the kernel's copying of the output
// overlap instead of taking turns. One writer serves a whole run: its
// thread starts with the first buffer handed over and ends with the run.
// Where no thread can be started, it writes on the caller's thread.
#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "byte_stream.h"

namespace zorvane {

class BackgroundWriter {
public:
    BackgroundWriter() = default;
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Starts writing `size` bytes from `data` to `sink`, once the previous
    // write is done. `data` must stay untouched until the next wait() or
    // submit() returns.
    void submit(ByteSink& sink, const char* data, size_t size);

    // Waits until the last write is done; rethrows its error, if any.
    void wait();

    // Waits until the last write is done and forgets its error: for output
    // that is thrown away.
    void abandon() noexcept;

private:
    bool startThread();
    void writeLoop();

    ByteSink* sink_ = nullptr;
    const char* data_ = nullptr;
    size_t size_ = 0;
    bool pending_ = false;
    bool stopping_ = false;
    bool onCallerThread_ = false;
    std::exception_ptr error_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

}  // namespace zorvane
