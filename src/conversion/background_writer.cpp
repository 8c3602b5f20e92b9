#include "background_writer.h"

#include <system_error>
#include <utility>

namespace zorvane {

BackgroundWriter::~BackgroundWriter() {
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
bool BackgroundWriter::startThread() {
    if (!thread_.joinable() && !onCallerThread_) {
        try {
            thread_ = std::thread(&BackgroundWriter::writeLoop, this);
        } catch (const std::system_error&) {
            onCallerThread_ = true;
        }
    }
    return !onCallerThread_;
}

void BackgroundWriter::submit(ByteSink& sink, const char* data, size_t size) {
    wait();
    if (!startThread()) {
        sink.write(data, size);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        sink_ = &sink;
        data_ = data;
        size_ = size;
        pending_ = true;
    }
    changed_.notify_all();
}

void BackgroundWriter::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !pending_; });
    if (error_) {
        std::rethrow_exception(std::exchange(error_, nullptr));
    }
}

void BackgroundWriter::abandon() noexcept {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !pending_; });
    error_ = nullptr;
}

void BackgroundWriter::writeLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return pending_ || stopping_; });
        if (!pending_) {
            return;
        }
        lock.unlock();
        std::exception_ptr error;
        try {
            sink_->write(data_, size_);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        error_ = error;
        pending_ = false;
        changed_.notify_all();
    }
}

}  // namespace zorvane
