// The input read in chunks, each at its own offset, so that either thread
// may read the next one while the other works. It keeps no lock of its own:
// BackgroundIo holds its lock around every call, and lets go of it only
// while a chunk's bytes are read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>

#include "byte_stream.h"
#include "large_buffer.h"
#include "padded_bytes.h"

namespace zorvane {

// A chunk of input as the converter sees it: the bytes it carried over from
// the chunk before, then those just read (`added`, none at the end of the
// input), and the padding the scanner may read behind them.
struct InputChunk {
    PaddedBytes bytes;
    size_t added;
};

// Invariant: chunk c holds the source's bytes from c * chunkSize on and
// takes slot c % kSlots. Chunks are claimed in order; those before
// `claimed_` are read or being read (`readsUnderWay_` of them), and the
// converter has taken those before `taken_`. No chunk is claimed into the
// slot of the one the converter holds (taken_ - 1), whose bytes it still
// reads and carries over. A chunk that comes back short or fails ends the
// input: none from `endChunk_` on is used.
class ChunkReader {
public:
    // Up to as many bytes as a chunk holds can be carried over in front of
    // each.
    explicit ChunkReader(size_t chunkSize);

    size_t chunkSize() const { return chunkSize_; }

    void start(ByteSource& source) { source_ = &source; }
    bool idle() const { return readsUnderWay_ == 0; }
    // Forgets the source and every chunk; only while idle.
    void stop();

    // Whether the next chunk may be claimed: there is one, and its slot is
    // free.
    bool mayClaim() const;
    // The same for the second thread, which reads ahead only in a source
    // that seems long enough to pay for it.
    bool mayReadAhead() const { return readAhead_ && mayClaim(); }
    void allowReadingAhead() { readAhead_ = true; }
    bool readingAhead() const { return readAhead_; }

    // A claimed chunk, to be read without the lock and then finished.
    struct Claim {
        uint64_t chunk;
        ByteSource* source;
        char* into;
    };
    Claim claim();
    // Reads the chunk's bytes; returns how many came, and the error.
    size_t read(const Claim& claim, std::exception_ptr& error) const noexcept;
    void finish(const Claim& claim, size_t got, std::exception_ptr error);

    // The converter's side: the chunk it takes next lies past the end of
    // the input, or is read.
    bool nextIsPastEnd() const { return taken_ >= endChunk_; }
    bool nextIsRead() const;
    // Takes the next chunk, which is read or past the end (an empty one,
    // only once idle), with the `carriedSize` bytes at `carried` moved in
    // front of it. Throws the read's error.
    InputChunk take(const char* carried, size_t carriedSize);
    // Whether the chunk just taken was the first and full.
    bool tookFullFirstChunk() const;

private:
    static constexpr size_t kSlots = 4;
    struct Slot {
        char* memory;  // room for a chunk carried over, then the chunk
        uint64_t chunk = UINT64_MAX;
        bool done = false;
        size_t got = 0;
        std::exception_ptr error;
    };

    char* chunkStart(uint64_t chunk) const { return slots_[chunk % kSlots].memory + chunkSize_; }
    char* slotEnd(uint64_t chunk) const { return slots_[chunk % kSlots].memory + slotSize_; }

    const size_t chunkSize_;
    const size_t slotSize_;  // a chunk carried over, a chunk, the padding, to whole cache lines
    LargeBuffer slotMemory_;
    std::array<Slot, kSlots> slots_;
    ByteSource* source_ = nullptr;
    uint64_t claimed_ = 0;
    uint64_t taken_ = 0;
    uint64_t endChunk_ = UINT64_MAX;
    int readsUnderWay_ = 0;
    bool readAhead_ = false;
};

}  // namespace zorvane
