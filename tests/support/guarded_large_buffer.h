// Linked in place of large_buffer.cpp: every large buffer ends where a page
// that may be neither read nor written begins, so that a scan or a copy
// that runs past the padding a buffer keeps ends the process with SIGSEGV
// instead of reading or overwriting whatever the heap holds there.
#pragma once

#include <cstddef>

namespace zorvane::testing {

// How many buffers were taken this way: none means the real allocation was
// linked after all, and nothing is guarded.
size_t GuardedBufferCount();

}  // namespace zorvane::testing
