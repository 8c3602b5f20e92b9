#include "large_buffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace zorvane {

namespace {

// Buffers of a megabyte or more are taken in huge pages where the system
// offers them: a page fault for each 4 KiB, and a translation miss for each
// on both threads, cost more than converting those bytes.
constexpr size_t kHugePage = 2 << 20;
constexpr size_t kHugePageWorthwhile = 1 << 20;

}  // namespace

LargeBuffer AllocateLargeBuffer(size_t size) {
    const size_t alignment = size >= kHugePageWorthwhile ? kHugePage : kCacheLine;
    const size_t rounded = (size + alignment - 1) / alignment * alignment;
    LargeBuffer memory(static_cast<char*>(std::aligned_alloc(alignment, rounded)));
    if (!memory) {
        throw std::bad_alloc();
    }
    if (alignment == kHugePage) {
        ::madvise(memory.get(), rounded, MADV_HUGEPAGE);
    }
    return memory;
}

void FreeLargeBuffer::operator()(char* memory) const {
    std::free(memory);
}

}  // namespace zorvane
