// Collects a file's output in memory and hands it to its sink in large
// pieces: each piece costs a hand-over to the writing thread and a system
// call. The buffers and the writing thread belong to a whole run and serve
// one file after another; nothing is allocated or zero-filled per file.
#pragma once

#include <cstdint>
#include <string_view>

#include "background_io.h"
#include "byte_stream.h"
#include "large_buffer.h"
#include "padded_bytes.h"

namespace zorvane {

class OutputBuffer {
public:
    // Each of the buffers takes `bufferSize` bytes, which must be more than
    // kCopyStep: the last kCopyStep are the room a step may run over. Full
    // buffers are written on `io`'s thread.
    OutputBuffer(size_t bufferSize, BackgroundIo& io);

    // Starts the output of a file; whatever the previous file left is gone.
    void start(ByteSink& sink);

    // Bytes of this file so far.
    uint64_t position() const { return handedOver_ + used_; }

    // The most one reserve() can give.
    size_t capacity() const { return capacity_; }

    // Room for `size` bytes and kCopyStep behind them, or null when they
    // would not fit even an empty buffer. Inline: it runs for every line.
    char* reserve(size_t size) {
        if (size > capacity_) {
            return nullptr;
        }
        if (used_ + size > capacity_) {
            handOver();
        }
        return current_ + used_;
    }
    void commit(size_t size) { used_ += size; }

    // The same by pointer, for a writer that keeps its place in a local
    // variable across many lines: the room from cursor() to roomEnd() may
    // be filled, and moveCursor() says how far it was.
    char* cursor() const { return current_ + used_; }
    char* roomEnd() const { return current_ + capacity_; }
    void moveCursor(char* to) { used_ = size_t(to - current_); }
    uint64_t positionOf(const char* at) const { return handedOver_ + uint64_t(at - current_); }

    void append(const char* data, size_t size);
    void append(std::string_view bytes) { append(bytes.data(), bytes.size()); }

    // Cuts this file's output back to `size` bytes.
    void truncateTo(uint64_t size);

    // Everything written to the sink, and its errors thrown.
    void finish();

    // Drops the rest of this file's output; for files that are not kept.
    void abandon() noexcept;

private:
    void handOver();

    const size_t capacity_;
    // One buffer is filled while others wait for or are under the writer,
    // and as many again rest, so that the buffer taken next is the one the
    // writer finished with longest ago. The one it has only just written
    // out sits in the writing core's cache, and each line of it the
    // converter stores to must first be fetched back from there. Never
    // zero-filled: every byte is written before it is handed over.
    static constexpr size_t kBuffers = 2 * BackgroundIo::kMaxQueued;
    // The buffer taken next was handed over kBuffers - 1 buffers ago. Once
    // submit() returns, at most kMaxQueued writes are queued or under way,
    // those of the buffers handed over last: with more buffers than that,
    // the one taken next is always written out, and no hand-over waits for
    // the writer.
    static_assert(kBuffers > BackgroundIo::kMaxQueued);
    LargeBuffer memory_;
    char* buffers_[kBuffers];
    size_t currentBuffer_ = 0;
    char* current_;
    BackgroundIo& io_;
    ByteSink* sink_ = nullptr;
    size_t used_ = 0;
    uint64_t handedOver_ = 0;
};

}  // namespace zorvane
