// The converter's input and output in memory, for tests and benchmarks that
// need no files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "byte_stream.h"

namespace zorvane::testing {

// Hands out `bytes`, at most `piece` at a time, as a pipe or a slow disk
// would; the bytes must outlive the source.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes, size_t piece = std::numeric_limits<size_t>::max())
        : bytes_(bytes), piece_(piece) {}

    size_t read(char* buffer, size_t capacity) override {
        const size_t count = std::min({capacity, piece_, bytes_.size() - offset_});
        std::memcpy(buffer, bytes_.data() + offset_, count);
        offset_ += count;
        return count;
    }

private:
    std::string_view bytes_;
    size_t piece_;
    size_t offset_ = 0;
};

class StringSink final : public ByteSink {
public:
    void write(const char* data, size_t size) override { bytes.append(data, size); }
    void truncate(uint64_t size) override { bytes.resize(size); }
    std::string bytes;
};

}  // namespace zorvane::testing
