#include "background_io.h"

#include <stdexcept>
#include <system_error>

namespace zorvane {

BackgroundIo::BackgroundIo(size_t chunkSize) : reader_(chunkSize) {}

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

void BackgroundIo::submit(ByteSink& sink, const char* data, size_t size) {
    if (!startThread()) {
        sink.write(data, size);
        return;
    }
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !writes_.full(); });
        writes_.throwError();
        writes_.push(WriteQueue::Job{&sink, data, size});
    }
    changed_.notify_all();
}

void BackgroundIo::throwWriteError() {
    const std::lock_guard lock(mutex_);
    writes_.throwError();
}

void BackgroundIo::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return writes_.outstanding() == 0; });
    writes_.throwError();
}

void BackgroundIo::abandonWrites() noexcept {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return writes_.outstanding() == 0; });
    writes_.forgetError();
}

void BackgroundIo::writeOldest(std::unique_lock<std::mutex>& lock) {
    const WriteQueue::Job job = writes_.oldest();
    const bool failedBefore = writes_.failed();
    lock.unlock();
    std::exception_ptr error = WriteQueue::write(job, failedBefore);
    lock.lock();
    writes_.done(error);
    changed_.notify_all();
}

void BackgroundIo::startReading(ByteSource& source) {
    const std::lock_guard lock(mutex_);
    reader_.start(source);
}

void BackgroundIo::stopReading() noexcept {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return reader_.idle(); });
    reader_.stop();
}

void BackgroundIo::readChunk(std::unique_lock<std::mutex>& lock) {
    const ChunkReader::Claim claim = reader_.claim();
    lock.unlock();
    std::exception_ptr error;
    const size_t got = reader_.read(claim, error);
    lock.lock();
    reader_.finish(claim, got, error);
    changed_.notify_all();
}

// Rather than wait while the other thread reads the chunk needed next, the
// converter reads a later one meanwhile, where a slot is free.
InputChunk BackgroundIo::nextChunk(const char* carried, size_t carriedSize) {
    if (carriedSize > reader_.chunkSize()) {
        throw std::logic_error("more bytes carried over than a chunk holds");
    }
    std::unique_lock lock(mutex_);
    for (;;) {
        if (reader_.nextIsPastEnd()) {
            // An empty chunk, once a read that may have started before the
            // end was known has left its slot.
            changed_.wait(lock, [this] { return reader_.idle(); });
            break;
        }
        if (reader_.nextIsRead()) {
            break;
        }
        if (reader_.mayClaim()) {
            readChunk(lock);
        } else {
            changed_.wait(lock);
        }
    }
    const InputChunk taken = reader_.take(carried, carriedSize);
    // A full first chunk says the file is large: only then does reading
    // ahead pay for waking the other thread.
    if (reader_.tookFullFirstChunk() && !reader_.readingAhead() && startThread()) {
        reader_.allowReadingAhead();
    }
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
        changed_.wait(lock, [this] {
            return writes_.outstanding() > 0 || reader_.mayReadAhead() || stopping_;
        });
        const size_t queued = writes_.outstanding();
        const bool writeMayWait =
            queued == 0 || (queued + 1 < kMaxQueued && readSinceWrite < writes_.oldest().size);
        if (reader_.mayReadAhead() && writeMayWait) {
            readChunk(lock);
            readSinceWrite += reader_.chunkSize();
        } else if (queued > 0) {
            writeOldest(lock);
            readSinceWrite = 0;
        } else {
            return;
        }
    }
}

}  // namespace zorvane
