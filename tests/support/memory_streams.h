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

// Hands out `bytes`, at most `piece` at a time, as a slow disk would; the
// bytes must outlive the source.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes, size_t piece = std::numeric_limits<size_t>::max())
        : bytes_(bytes), piece_(piece) {}

    size_t readAt(uint64_t offset, char* buffer, size_t capacity) override {
        if (offset >= bytes_.size()) {
            return 0;
        }
        const size_t count = std::min({capacity, piece_, size_t(bytes_.size() - offset)});
        std::memcpy(buffer, bytes_.data() + offset, count);
        return count;
    }

private:
    std::string_view bytes_;
    size_t piece_;
};

class StringSink final : public ByteSink {
public:
    void write(const char* data, size_t size) override { bytes.append(data, size); }
    void truncate(uint64_t size) override { bytes.resize(size); }
    std::string bytes;
};

}  // namespace zorvane::testing
