// The run's second thread. It reads the input ahead of the converter and
// writes full output buffers while the converter fills the next ones, so
// that reading, converting and writing overlap instead of taking turns.
// Reading is shared: whichever thread is free reads the next chunk, and
// each chunk is read at its own offset, so that the converter never waits
// while the other thread reads. On two busy cores a fixed split would leave
// one of them waiting for the other.
//
// Writing is not shared. Writes to one file cost more from two cores than
// from one, even when they take turns: converting a large file a chunk per
// thread, each thread writing its own chunks in place, was slower than this
// split on tmpfs and on ext4, though it kept each chunk in one core's cache.
//
// Several output buffers may wait their turn: on a busy machine the second
// thread is not always scheduled at once, and the converter should not stop
// for every such gap. One thread serves a whole run: it starts with the
// first full output buffer or the first full chunk of input, and ends with
// the run. Where no thread can be started, everything happens on the
// caller's thread.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

#include "byte_stream.h"
#include "large_buffer.h"

namespace zorvane {

// A chunk of input as the converter sees it: the bytes it carried over from
// the chunk before, then those just read; none are read at the end of the
// input.
struct InputChunk {
    char* data;
    size_t size;
    size_t added;
};

class BackgroundIo {
public:
    static constexpr size_t kMaxQueued = 4;

    // Input is read in chunks of `chunkSize` bytes; up to as many again can
    // be carried over in front of each, and `padding` bytes behind them may
    // be read (though not used) by whoever scans a chunk.
    BackgroundIo(size_t chunkSize, size_t padding);
    ~BackgroundIo();
    BackgroundIo(const BackgroundIo&) = delete;
    BackgroundIo& operator=(const BackgroundIo&) = delete;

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
    void abandonWrites() noexcept;

    // Starts reading `source`.
    void startReading(ByteSource& source);

    // The next chunk of the input, with the `carriedSize` bytes at `carried`
    // (at most one chunk's worth, usually the unfinished line of the chunk
    // before) in front of it. The chunk before stays valid until this
    // returns. Throws the read's error.
    InputChunk nextChunk(const char* carried, size_t carriedSize);

    // Ends the reading of the current source, once no read is under way:
    // the source may be closed after this. Chunks read ahead are dropped.
    void stopReading() noexcept;

private:
    struct Job {
        ByteSink* sink;
        const char* data;
        size_t size;
    };

    // Chunks in turn take these slots: the converter holds one, the chunk
    // it moves on to takes another, and the rest may be read ahead.
    static constexpr size_t kSlots = 4;
    struct Slot {
        char* memory;  // room for a chunk carried over, then the chunk
        uint64_t chunk = UINT64_MAX;
        bool done = false;
        size_t got = 0;
        std::exception_ptr error;
    };

    bool startThread();
    void workLoop();
    void throwWriteError();
    bool mayClaim() const;
    bool mayReadAhead() const { return readAhead_ && mayClaim(); }
    bool isRead(uint64_t chunk) const;
    // Claims the next chunk and reads it into its slot with the lock
    // released, then takes the lock back; the caller holds `lock`.
    void readNextChunk(std::unique_lock<std::mutex>& lock);
    // Writes the oldest queued job the same way.
    void writeQueuedJob(std::unique_lock<std::mutex>& lock);
    char* chunkStart(uint64_t chunk) const { return slots_[chunk % kSlots].memory + chunkSize_; }

    const size_t chunkSize_;
    const size_t slotSize_;  // a chunk carried over, a chunk, padding, to whole cache lines
    LargeBuffer slotMemory_;

    // Writing.
    std::array<Job, kMaxQueued> jobs_{};
    uint64_t submitted_ = 0;
    uint64_t written_ = 0;
    std::exception_ptr writeError_;  // the first failed write; later ones are skipped

    // Reading: chunk c holds the source's bytes from c * chunkSize_ on and
    // takes slot c % kSlots. Chunks are claimed in order by either thread,
    // and two may be read at once: those before `claimed_` are read or being
    // read, and the converter has taken those before `taken_`. A chunk that
    // comes back short or fails ends the input: none from `endChunk_` on is
    // used.
    std::array<Slot, kSlots> slots_;
    ByteSource* source_ = nullptr;
    uint64_t claimed_ = 0;
    uint64_t taken_ = 0;
    uint64_t endChunk_ = UINT64_MAX;
    int readsUnderWay_ = 0;
    bool readAhead_ = false;  // the source seems long enough to pay for it

    bool stopping_ = false;
    bool onCallerThread_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

}  // namespace zorvane
