/*
 * Reads a source in fixed-size chunks into a ring of slots, chunk n into slot n % kSlots. A read
 * goes through claim(), read() and finish(), and take() hands the chunks out in order, whichever
 * finished first. The caller's lock must cover all of these but read(), which works from its Claim
 * and the chunk size alone.
 */
#include "chunk_reader.h"

#include <algorithm>
#include <cstring>

namespace zorvane {

// A slot has room for a chunk's worth of carried bytes, the chunk itself and the padding, rounded
// up to whole cache lines.
ChunkReader::ChunkReader(size_t chunkSize)
    : chunkSize_(chunkSize),
      slotSize_((2 * chunkSize + kReadPadding + kCacheLine - 1) / kCacheLine * kCacheLine) {
    slotMemory_ = AllocateLargeBuffer(kSlots * slotSize_);
    for (size_t i = 0; i < kSlots; ++i) {
        slots_[i].memory = slotMemory_.get() + i * slotSize_;
    }
}

void ChunkReader::stop() {
    source_ = nullptr;
    claimed_ = 0;
    taken_ = 0;
    endChunk_ = UINT64_MAX;
    readAhead_ = false;
    for (Slot& slot : slots_) {
        // No chunk has this number, so nextIsRead() cannot mistake a leftover for the next
        // source's data.
        slot.chunk = UINT64_MAX;
        slot.error = nullptr;
    }
}

bool ChunkReader::mayClaim() const {
    // Stops one slot short of a full ring, to spare the chunk last handed out: with four slots and
    // taken_ at 5, chunks 5 to 7 may be claimed, but 8 would overwrite chunk 4.
    return source_ != nullptr && claimed_ < endChunk_ && claimed_ + 1 < taken_ + kSlots;
}

ChunkReader::Claim ChunkReader::claim() {
    const uint64_t chunk = claimed_++;
    Slot& slot = slots_[chunk % kSlots];
    slot.chunk = chunk;
    slot.done = false;
    ++readsUnderWay_;
    return Claim{chunk, source_, chunkStart(chunk)};
}

// A source may hand out less than asked before its end (tests' sources do);
// only a chunk that is short at the end of the source ends it.
size_t ChunkReader::read(const Claim& claim, std::exception_ptr& error) const noexcept {
    size_t got = 0;
    try {
        const uint64_t offset = claim.chunk * chunkSize_;
        while (got < chunkSize_) {
            const size_t more =
                claim.source->readAt(offset + got, claim.into + got, chunkSize_ - got);
            if (more == 0) {
                break;
            }
            got += more;
        }
    } catch (...) {
        error = std::current_exception();
    }
    return got;
}

void ChunkReader::finish(const Claim& claim, size_t got, std::exception_ptr error) {
    Slot& slot = slots_[claim.chunk % kSlots];
    slot.got = got;
    slot.error = error;
    slot.done = true;
    if (got < chunkSize_ || error) {
        // Reads may finish out of order, so the lowest end found counts.
        endChunk_ = std::min(endChunk_, claim.chunk + 1);
    }
    --readsUnderWay_;
}

bool ChunkReader::nextIsRead() const {
    const Slot& slot = slots_[taken_ % kSlots];
    return slot.chunk == taken_ && slot.done;
}

InputChunk ChunkReader::take(const char* carried, size_t carriedSize) {
    const uint64_t chunk = taken_;
    Slot& slot = slots_[chunk % kSlots];
    if (chunk >= endChunk_) {
        slot.chunk = chunk;
        slot.done = true;
        slot.got = 0;
        slot.error = nullptr;
    }
    if (slot.error) {
        // taken_ has not moved, so another call throws the same error again.
        std::rethrow_exception(slot.error);
    }
    char* const data = chunkStart(chunk) - carriedSize;
    if (carriedSize > 0) {
        std::memmove(data, carried, carriedSize);
    }
    ++taken_;
    return InputChunk{PaddedBytes(data, carriedSize + slot.got, size_t(slotEnd(chunk) - data)),
                      slot.got};
}

bool ChunkReader::tookFullFirstChunk() const {
    return taken_ == 1 && slots_[0].got == chunkSize_;
}

}  // namespace zorvane
