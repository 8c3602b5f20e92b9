#include "guarded_large_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <new>

#include "large_buffer.h"

namespace zorvane {

namespace {

struct Mapping {
    void* start;
    size_t length;
};

std::mutex mappingsMutex;
std::map<const char*, Mapping> mappings;
size_t taken = 0;

}  // namespace

// The buffer's pages, and one more behind them that no one may touch. The
// buffer is placed to end at that page: the sizes the converter asks for
// are whole cache lines, so it stays aligned to one as the real buffers are.
LargeBuffer AllocateLargeBuffer(size_t size) {
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    const size_t rounded = (size + kCacheLine - 1) / kCacheLine * kCacheLine;
    const size_t bufferPages = (rounded + page - 1) / page;
    const size_t length = (bufferPages + 1) * page;
    void* const start =
        ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) {
        throw std::bad_alloc();
    }
    char* const guard = static_cast<char*>(start) + bufferPages * page;
    if (::mprotect(guard, page, PROT_NONE) != 0) {
        ::munmap(start, length);
        throw std::bad_alloc();
    }
    char* const memory = guard - rounded;
    const std::lock_guard lock(mappingsMutex);
    mappings[memory] = Mapping{start, length};
    ++taken;
    return LargeBuffer(memory);
}

void FreeLargeBuffer::operator()(char* memory) const {
    const std::lock_guard lock(mappingsMutex);
    const auto found = mappings.find(memory);
    if (found != mappings.end()) {
        ::munmap(found->second.start, found->second.length);
        mappings.erase(found);
    }
}

size_t testing::GuardedBufferCount() {
    const std::lock_guard lock(mappingsMutex);
    return taken;
}

}  // namespace zorvane
