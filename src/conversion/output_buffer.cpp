#include "output_buffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace zorvane {

namespace {

// Output buffers of a few megabytes are taken in huge pages where the
// system offers them: a page fault for each 4 KiB, and a translation miss
// for each on both threads, cost more than converting those bytes.
constexpr size_t kHugePage = 2 << 20;

char* AllocateBuffers(size_t size) {
    const size_t alignment = size >= kHugePage ? kHugePage : kCopyStep;
    void* memory = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    if (alignment == kHugePage) {
        ::madvise(memory, size, MADV_HUGEPAGE);
    }
    return static_cast<char*>(memory);
}

}  // namespace

OutputBuffer::OutputBuffer(size_t bufferSize)
    : capacity_(bufferSize - kCopyStep), memory_(AllocateBuffers(kBuffers * bufferSize)) {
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

// The full buffer goes to the writer, and the next one takes its place
// once the writer is done with what it held before.
void OutputBuffer::handOver() {
    if (used_ > 0) {
        writer_.submit(*sink_, current_, used_);
        currentBuffer_ = (currentBuffer_ + 1) % kBuffers;
        current_ = buffers_[currentBuffer_];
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
