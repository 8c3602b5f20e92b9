// Writes full output buffers on a second thread while the converter fills
// the next one, so that converting and the kernel's copying of the output
// overlap instead of taking turns.
#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "byte_stream.h"

namespace zorvane {

class BackgroundWriter {
public:
    explicit BackgroundWriter(ByteSink& sink) : sink_(sink) {}
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Starts writing the first `size` bytes of `buffer`, after the previous
    // write is done; `buffer` is swapped for a free one of the same size.
    void submit(std::vector<char>& buffer, size_t size);

    // Waits until the last write is done; rethrows its error, if any.
    void wait();

private:
    void writeLoop();

    ByteSink& sink_;
    std::vector<char> spare_;
    size_t pendingSize_ = 0;
    bool pending_ = false;
    bool stopping_ = false;
    std::exception_ptr error_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;  // started with the first buffer: small files need none
};

}  // namespace zorvane
