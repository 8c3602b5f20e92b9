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
//
// The reading (ChunkReader) and the writing (WriteQueue) keep their own
// state; this owns the thread, the one lock both are used under, and the
// policy that chooses between them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "byte_stream.h"
#include "chunk_reader.h"
#include "write_queue.h"

namespace zorvane {

class BackgroundIo {
public:
    static constexpr size_t kMaxQueued = WriteQueue::kMaxQueued;

    // Input is read in chunks of `chunkSize` bytes; up to as many again can
    // be carried over in front of each.
    explicit BackgroundIo(size_t chunkSize);
    ~BackgroundIo();
    BackgroundIo(const BackgroundIo&) = delete;
    BackgroundIo& operator=(const BackgroundIo&) = delete;

    // Queues `size` bytes from `data` to be written to `sink` after those
    // queued before; waits while kMaxQueued writes are queued. `data` must
    // stay untouched until a wait says its write is done. Throws the error
    // of an earlier write, if any.
    void submit(ByteSink& sink, const char* data, size_t size);

    // Throws the error of a write that failed since, if any, without
    // waiting for the writes still queued.
    void throwWriteError();

    // Waits until every write is done; throws the error of a write, if any.
    void wait();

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
    bool startThread();
    void workLoop();
    // Claims the next chunk and reads it with the lock released, then
    // takes the lock back; the caller holds `lock`.
    void readChunk(std::unique_lock<std::mutex>& lock);
    // Writes the oldest queued job the same way.
    void writeOldest(std::unique_lock<std::mutex>& lock);

    ChunkReader reader_;
    WriteQueue writes_;

    bool stopping_ = false;
    bool onCallerThread_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

}  // namespace zorvane
