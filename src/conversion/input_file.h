#pragma once

#include <string>

#include "byte_stream.h"

namespace zorvane {

// A quote file opened for reading. A directory fails with "File access
// denied", and a FIFO cannot block the program at open.
class InputFile final : public ByteSource {
public:
    InputFile(int directoryFd, const std::string& name);
    ~InputFile() override;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    size_t read(char* buffer, size_t capacity) override;

private:
    int fd_ = -1;
};

}  // namespace zorvane
