// Memory for the buffers a run keeps for all its files. It is never
// zero-filled: every byte is written before it is read. Taken and given
// back only in large_buffer.cpp, which a test replaces with buffers that
// end at a page no one may touch (guarded_large_buffer.cpp).
#pragma once

#include <cstddef>
#include <memory>

namespace zorvane {

struct FreeLargeBuffer {
    void operator()(char* memory) const;
};
using LargeBuffer = std::unique_ptr<char, FreeLargeBuffer>;

inline constexpr size_t kCacheLine = 64;

// `size` bytes, aligned to a cache line at least; throws std::bad_alloc.
LargeBuffer AllocateLargeBuffer(size_t size);

}  // namespace zorvane
