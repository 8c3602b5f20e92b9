// Memory for the buffers a run keeps for all its files. It is never
// zero-filled: every byte is written before it is read.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace zorvane {

struct FreeLargeBuffer {
    void operator()(char* memory) const { std::free(memory); }
};
using LargeBuffer = std::unique_ptr<char, FreeLargeBuffer>;

inline constexpr size_t kCacheLine = 64;

// `size` bytes, aligned to a cache line at least; throws std::bad_alloc.
LargeBuffer AllocateLargeBuffer(size_t size);

}  // namespace zorvane
