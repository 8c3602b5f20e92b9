#pragma once

#include <string>

#include "byte_stream.h"

namespace zorvane {

// A quote file opened for reading. Anything but a regular file, or a link
// to one, fails with "File access denied" before a byte is read: a FIFO
// would block the program and a device such as /dev/zero never ends.
class InputFile final : public ByteSource {
public:
    InputFile(int directoryFd, const std::string& name);
    ~InputFile() override;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    size_t readAt(uint64_t offset, char* buffer, size_t capacity) override;
    // The size the file had when it was opened.
    uint64_t size() const { return size_; }

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

}  // namespace zorvane
