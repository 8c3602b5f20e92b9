// An array that one thread fills in order while others read the part
// already handed over. Its elements sit in fixed chunks that never move,
// so a reader needs no lock; the filling thread tells readers how far it
// got through an atomic of its own (release after writing, acquire before
// reading). Chunks are taken as they are first written: room for a large
// file costs only the chunk directory until the file turns out large.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zorvane::chart {

template <typename T>
class ChunkedArray {
public:
    static constexpr unsigned kChunkBits = 14;
    static constexpr uint64_t kChunkSize = uint64_t(1) << kChunkBits;

    ChunkedArray() = default;
    explicit ChunkedArray(uint64_t capacity) : chunks_(size_t(capacity >> kChunkBits) + 1) {}

    uint64_t capacity() const { return uint64_t(chunks_.size()) << kChunkBits; }

    // The filling thread's access; index below capacity().
    T& at(uint64_t index) {
        std::unique_ptr<T[]>& chunk = chunks_[size_t(index >> kChunkBits)];
        if (!chunk) {
            chunk = std::make_unique_for_overwrite<T[]>(kChunkSize);
        }
        return chunk[index & (kChunkSize - 1)];
    }

    // Only an element written before it was handed over.
    const T& operator[](uint64_t index) const {
        return chunks_[size_t(index >> kChunkBits)][index & (kChunkSize - 1)];
    }

private:
    std::vector<std::unique_ptr<T[]>> chunks_;
};

}  // namespace zorvane::chart
