// Where the converter's bytes come from and go to: files in the program,
// memory in tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zorvane {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `capacity` bytes from `offset` on; 0 only at the end of the
    // input. Two threads may read at once, at different offsets. Throws
    // IoError on a read error.
    virtual size_t readAt(uint64_t offset, char* buffer, size_t capacity) = 0;
};

// Called from two threads, one call at a time and in the order of the
// output. write() runs on the run's second thread for full output buffers,
// and on the converting thread for the rest: a file's last piece, a piece
// larger than a buffer, and everything where no second thread could be
// started. truncate() runs on the converting thread, once every write
// before it is done. An error thrown on either thread reaches the
// converting thread.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void write(const char* data, size_t size) = 0;
    // Cuts what was written back to `size` bytes. The converter needs it only
    // for lines too long to hold in memory, whose output it has to write
    // before it knows whether the line is kept.
    virtual void truncate(uint64_t size) = 0;
};

}  // namespace zorvane
