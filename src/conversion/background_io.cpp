#include "background_io.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace zorvane {

BackgroundIo::BackgroundIo(size_t chunkSize, size_t padding)
    : chunkSize_(chunkSize),
      slotSize_((2 * chunkSize + padding + kCacheLine - 1) / kCacheLine * kCacheLine) {
    slotMemory_ = AllocateLargeBuffer(kSlots * slotSize_);
    for (size_t i = 0; i < kSlots; ++i) {
        slots_[i].memory = slotMemory_.get() + i * slotSize_;
    }
}

BackgroundIo::~BackgroundIo() {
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
bool BackgroundIo::startThread() {
    if (!thread_.joinable() && !onCallerThread_) {
        try {
            thread_ = std::thread(&BackgroundIo::workLoop, this);
        } catch (const std::system_error&) {
            onCallerThread_ = true;
        }
    }
    return !onCallerThread_;
}

void BackgroundIo::throwWriteError() {
    if (writeError_) {
        std::rethrow_exception(std::exchange(writeError_, nullptr));
    }
}

void BackgroundIo::submit(ByteSink& sink, const char* data, size_t size) {
    if (!startThread()) {
        sink.write(data, size);
        return;
    }
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return submitted_ - written_ < kMaxQueued; });
        throwWriteError();
        jobs_[submitted_ % kMaxQueued] = Job{&sink, data, size};
        ++submitted_;
    }
    changed_.notify_all();
}

void BackgroundIo::waitUntilQueued(size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this, count] { return submitted_ - written_ <= count; });
    throwWriteError();
}

void BackgroundIo::abandonWrites() noexcept {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return submitted_ == written_; });
    writeError_ = nullptr;
}

void BackgroundIo::startReading(ByteSource& source) {
    const std::lock_guard lock(mutex_);
    source_ = &source;
}

void BackgroundIo::stopReading() noexcept {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return readsUnderWay_ == 0; });
    source_ = nullptr;
    claimed_ = 0;
    taken_ = 0;
    endChunk_ = UINT64_MAX;
    readAhead_ = false;
    for (Slot& slot : slots_) {
        slot.chunk = UINT64_MAX;
        slot.error = nullptr;
    }
}

// A slot is free for the next chunk unless it holds the converter's chunk.
bool BackgroundIo::mayClaim() const {
    return source_ != nullptr && claimed_ < endChunk_ && claimed_ + 1 < taken_ + kSlots;
}

bool BackgroundIo::isRead(uint64_t chunk) const {
    const Slot& slot = slots_[chunk % kSlots];
    return slot.chunk == chunk && slot.done;
}

void BackgroundIo::readNextChunk(std::unique_lock<std::mutex>& lock) {
    const uint64_t chunk = claimed_++;
    Slot& slot = slots_[chunk % kSlots];
    slot.chunk = chunk;
    slot.done = false;
    char* const into = chunkStart(chunk);
    ByteSource& source = *source_;
    ++readsUnderWay_;
    lock.unlock();
    // A source may hand out less than asked before its end (tests' sources
    // do); only a chunk that is short at the end of the source ends it.
    size_t got = 0;
    std::exception_ptr error;
    try {
        const uint64_t offset = chunk * chunkSize_;
        while (got < chunkSize_) {
            const size_t more = source.readAt(offset + got, into + got, chunkSize_ - got);
            if (more == 0) {
                break;
            }
            got += more;
        }
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    slot.got = got;
    slot.error = error;
    slot.done = true;
    if (got < chunkSize_ || error) {
        endChunk_ = std::min(endChunk_, chunk + 1);
    }
    --readsUnderWay_;
    changed_.notify_all();
}

// Rather than wait while the other thread reads the chunk needed next, the
// converter reads a later one meanwhile, where a slot is free.
InputChunk BackgroundIo::nextChunk(const char* carried, size_t carriedSize) {
    if (carriedSize > chunkSize_) {
        throw std::logic_error("more bytes carried over than a chunk holds");
    }
    std::unique_lock lock(mutex_);
    const uint64_t chunk = taken_;
    Slot& slot = slots_[chunk % kSlots];
    for (;;) {
        if (chunk >= endChunk_) {
            // Past the end: an empty chunk, once a read that may have
            // started before the end was known has left its slot.
            changed_.wait(lock, [this] { return readsUnderWay_ == 0; });
            slot.chunk = chunk;
            slot.done = true;
            slot.got = 0;
            slot.error = nullptr;
            break;
        }
        if (isRead(chunk)) {
            break;
        }
        if (mayClaim()) {
            readNextChunk(lock);
        } else {
            changed_.wait(lock);
        }
    }
    if (slot.error) {
        std::rethrow_exception(slot.error);
    }
    // A full first chunk says the file is large: only then does reading
    // ahead pay for waking the other thread.
    if (chunk == 0 && slot.got == chunkSize_ && !readAhead_) {
        readAhead_ = startThread();
    }
    char* const data = chunkStart(chunk) - carriedSize;
    if (carriedSize > 0) {
        std::memmove(data, carried, carriedSize);
    }
    ++taken_;
    const InputChunk taken{data, carriedSize + slot.got, slot.got};
    lock.unlock();
    changed_.notify_all();
    return taken;
}

// Reading ahead comes first: every chunk read here is one the converter
// need not read itself, and converting is what holds up a large file. A
// write waits for no more reads than bring in as many bytes as it holds,
// though, nor once the converter is one buffer short of waiting for it, so
// that output still goes out when the input is slow to read.
void BackgroundIo::workLoop() {
    std::unique_lock lock(mutex_);
    size_t readSinceWrite = 0;
    for (;;) {
        changed_.wait(lock,
                      [this] { return submitted_ != written_ || mayReadAhead() || stopping_; });
        const uint64_t queued = submitted_ - written_;
        const bool writeMayWait =
            queued == 0 ||
            (queued + 1 < kMaxQueued && readSinceWrite < jobs_[written_ % kMaxQueued].size);
        if (mayReadAhead() && writeMayWait) {
            readNextChunk(lock);
            readSinceWrite += chunkSize_;
        } else if (queued > 0) {
            writeQueuedJob(lock);
            readSinceWrite = 0;
        } else {
            return;
        }
    }
}

void BackgroundIo::writeQueuedJob(std::unique_lock<std::mutex>& lock) {
    const Job job = jobs_[written_ % kMaxQueued];
    const bool failedBefore = writeError_ != nullptr;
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
        writeError_ = error;
    }
    ++written_;
    changed_.notify_all();
}

}  // namespace zorvane
