// Reading a written file at a place, for those who read outputs back (the
// results view, the chart): pread(2) returns less than asked whenever it
// pleases, and a signal may cut it short.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zorvane {

// Reads `size` bytes at `offset`, fewer only where the file ends or can
// no longer be read: returns how many, with errno 0 at the end of the
// file and the error's otherwise.
size_t ReadFullyAt(int fd, char* into, size_t size, uint64_t offset);

}  // namespace zorvane
