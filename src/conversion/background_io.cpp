#include "background_io.h"

#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace zorvane {

BackgroundIo::BackgroundIo(size_t chunkSize, size_t padding)
    : chunkSize_(chunkSize), slotSize_((2 * chunkSize + padding + 63) / 64 * 64) {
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
    changed_.wait(lock, [this] { return !reading_; });
    source_ = nullptr;
    read_ = 0;
    taken_ = 0;
    inputEnded_ = false;
    readAhead_ = false;
    for (Slot& slot : slots_) {
        slot.error = nullptr;
    }
}

// A slot is free for reading ahead unless it holds the converter's chunk.
bool BackgroundIo::mayReadAhead() const {
    return readAhead_ && source_ != nullptr && !reading_ && !inputEnded_ &&
           read_ + 1 < taken_ + kSlots;
}

void BackgroundIo::readClaimedChunk(std::unique_lock<std::mutex>& lock) {
    Slot& slot = slots_[read_ % kSlots];
    char* const into = chunkStart(read_);
    ByteSource& source = *source_;
    reading_ = true;
    lock.unlock();
    size_t got = 0;
    std::exception_ptr error;
    try {
        got = source.read(into, chunkSize_);
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    slot.got = got;
    slot.error = error;
    inputEnded_ = got == 0 || error != nullptr;
    reading_ = false;
    ++read_;
    changed_.notify_all();
}

InputChunk BackgroundIo::nextChunk(const char* carried, size_t carriedSize) {
    if (carriedSize > chunkSize_) {
        throw std::logic_error("more bytes carried over than a chunk holds");
    }
    std::unique_lock lock(mutex_);
    const uint64_t chunk = taken_;
    if (chunk == read_ && !reading_) {
        readClaimedChunk(lock);
    } else {
        changed_.wait(lock, [this, chunk] { return chunk < read_; });
    }
    const Slot& slot = slots_[chunk % kSlots];
    const size_t got = slot.got;
    const std::exception_ptr error = slot.error;
    // A full first chunk says the file is large: only then does reading
    // ahead pay for waking the other thread.
    if (!readAhead_ && got == chunkSize_) {
        readAhead_ = startThread();
    }
    lock.unlock();
    if (error) {
        std::rethrow_exception(error);
    }
    char* const data = chunkStart(chunk) - carriedSize;
    if (carriedSize > 0) {
        std::memmove(data, carried, carriedSize);
    }
    lock.lock();
    ++taken_;
    lock.unlock();
    changed_.notify_all();
    return InputChunk{data, carriedSize + got, got};
}

// Reading and writing take turns when both are wanted: the converter waits
// for either when it runs out, and neither may starve the other when the
// input is slow to read.
void BackgroundIo::workLoop() {
    std::unique_lock lock(mutex_);
    bool wroteLast = false;
    for (;;) {
        changed_.wait(lock,
                      [this] { return submitted_ != written_ || mayReadAhead() || stopping_; });
        const bool mayWrite = submitted_ != written_;
        if (mayReadAhead() && (wroteLast || !mayWrite)) {
            readClaimedChunk(lock);
            wroteLast = false;
        } else if (mayWrite) {
            writeQueuedJob(lock);
            wroteLast = true;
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
