// An array that builder threads fill while readers read the part already
// handed over. Its elements sit in fixed chunks that never move, so a
// reader needs no lock; a builder tells readers how far it got through an
// atomic of its own (release after writing, acquire before reading). Chunks
// are taken as they are first written, by whichever thread gets there
// first: room for a large file costs only the chunk directory until the
// file turns out large.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace zorvane::chart {

template <typename T>
class ChunkedArray {
public:
    static constexpr unsigned kChunkBits = 14;
    static constexpr uint64_t kChunkSize = uint64_t(1) << kChunkBits;

    ChunkedArray() = default;
    explicit ChunkedArray(uint64_t capacity)
        : chunkCount_(size_t(capacity >> kChunkBits) + 1),
          chunks_(std::make_unique<std::atomic<T*>[]>(chunkCount_)) {}
    ChunkedArray(ChunkedArray&& other) noexcept { *this = std::move(other); }
    ChunkedArray& operator=(ChunkedArray&& other) noexcept {
        release();
        chunkCount_ = other.chunkCount_;
        chunks_ = std::move(other.chunks_);
        other.chunkCount_ = 0;
        return *this;
    }
    ~ChunkedArray() { release(); }

    // A builder's access; index below the capacity. Builders write
    // elements of their own only.
    T& at(uint64_t index) {
        std::atomic<T*>& slot = chunks_[size_t(index >> kChunkBits)];
        T* chunk = slot.load(std::memory_order_acquire);
        if (chunk == nullptr) {
            T* const fresh = new T[kChunkSize];
            if (slot.compare_exchange_strong(chunk, fresh, std::memory_order_acq_rel)) {
                chunk = fresh;
            } else {
                delete[] fresh;  // another builder's came first
            }
        }
        return chunk[index & (kChunkSize - 1)];
    }

    // Only an element written before it was handed over.
    const T& operator[](uint64_t index) const {
        return chunks_[size_t(index >> kChunkBits)].load(
            std::memory_order_acquire)[index & (kChunkSize - 1)];
    }

private:
    void release() {
        for (size_t i = 0; i < chunkCount_; ++i) {
            delete[] chunks_[i].load(std::memory_order_relaxed);
        }
    }

    size_t chunkCount_ = 0;
    std::unique_ptr<std::atomic<T*>[]> chunks_;
};

}  // namespace zorvane::chart
