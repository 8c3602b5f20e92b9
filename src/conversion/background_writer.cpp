#include "background_writer.h"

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

void BackgroundWriter::submit(std::vector<char>& buffer, size_t size) {
    wait();
    if (!thread_.joinable()) {
        spare_.resize(buffer.size());
        thread_ = std::thread(&BackgroundWriter::writeLoop, this);
    }
    std::swap(buffer, spare_);
    {
        const std::lock_guard lock(mutex_);
        pendingSize_ = size;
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
            sink_.write(spare_.data(), pendingSize_);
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
