#include "output_buffer.h"

#include <sys/mman.h>

#include <new>

namespace zorvane {

namespace {

// All buffers in one mapping whose pages are put in place at once: taking
// them one page fault at a time costs more than converting a large file's
// first megabytes.
char* MapPopulated(size_t size) {
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (memory == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return static_cast<char*>(memory);
}

}  // namespace

void OutputBuffer::Unmap::operator()(char* memory) const {
    ::munmap(memory, size);
}

OutputBuffer::OutputBuffer(size_t capacity)
    : capacity_(capacity),
      bufferSize_(capacity + kCopyStep),
      memory_(MapPopulated(kBuffers * bufferSize_), Unmap{kBuffers * bufferSize_}),
      current_(memory_.get()) {}

void OutputBuffer::start(ByteSink& sink) {
    sink_ = &sink;
    used_ = 0;
    handedOver_ = 0;
}

// The full buffer goes to the writer, and the next one takes its place
// once the writer is done with what it held before.
void OutputBuffer::handOver() {
    if (used_ > 0) {
        writer_.submit(*sink_, current_, used_);
        currentBuffer_ = (currentBuffer_ + 1) % kBuffers;
        current_ = memory_.get() + currentBuffer_ * bufferSize_;
        handedOver_ += used_;
        used_ = 0;
        writer_.waitUntilQueued(kBuffers - 1);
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
    writer_.wait();
    if (used_ > 0) {
        sink_->write(current_, used_);
        handedOver_ += used_;
        used_ = 0;
    }
}

void OutputBuffer::abandon() noexcept {
    writer_.abandon();
    used_ = 0;
}

}  // namespace zorvane
