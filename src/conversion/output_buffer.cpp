#include "output_buffer.h"

#include <cstring>

namespace zorvane {

OutputBuffer::OutputBuffer(size_t bufferSize, BackgroundIo& io)
    : capacity_(bufferSize - kCopyStep),
      memory_(AllocateLargeBuffer(kBuffers * bufferSize)),
      io_(io) {
    for (size_t i = 0; i < kBuffers; ++i) {
        buffers_[i] = memory_.get() + i * bufferSize;
    }
    current_ = buffers_[0];
}

void OutputBuffer::start(ByteSink& sink) {
    sink_ = &sink;
    used_ = 0;
    handedOver_ = 0;
}

// The full buffer goes to the writer, and the next one takes its place:
// the writer is done with what that one held before (see kBuffers). A
// write that failed meanwhile ends the conversion here rather than a buffer
// later.
void OutputBuffer::handOver() {
    if (used_ > 0) {
        io_.submit(*sink_, current_, used_);
        currentBuffer_ = (currentBuffer_ + 1) % kBuffers;
        current_ = buffers_[currentBuffer_];
        handedOver_ += used_;
        used_ = 0;
        io_.throwWriteError();
    }
}

void OutputBuffer::append(const char* data, size_t size) {
    if (char* room = reserve(size)) {
        std::memcpy(room, data, size);
        used_ += size;
        return;
    }
    finish();
    sink_->write(data, size);
    handedOver_ += size;
}

void OutputBuffer::truncateTo(uint64_t size) {
    if (size >= handedOver_) {
        used_ = size_t(size - handedOver_);
        return;
    }
    finish();
    sink_->truncate(size);
    handedOver_ = size;
}

// The last piece is written here rather than handed over: waiting for the
// writer's thread would only add a hand-over, and for a small file that
// costs more than the write.
void OutputBuffer::finish() {
    io_.wait();
    if (used_ > 0) {
        sink_->write(current_, used_);
        handedOver_ += used_;
        used_ = 0;
    }
}

void OutputBuffer::abandon() noexcept {
    io_.abandonWrites();
    used_ = 0;
}

}  // namespace zorvane
