// The scanner in the 16-byte compares of SSE2, which every x86-64 processor
// has: the narrow width, and the one the line-by-line path always uses.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "padded_bytes.h"
#include "scan/block_masks.h"

namespace zorvane {

struct Sse2Scan {
    // Every mask of the 64 bytes from `block`.
    static BlockMasks classify(const char* block) {
        BlockMasks masks{0, 0, 0, 0, 0};
        for (int lane = 0; lane < 4; ++lane) {
            const __m128i bytes = load(block + 16 * lane);
            masks.carriageReturns |= matches(bytes, kCarriageReturn, lane);
            masks.lineFeeds |= matches(bytes, kLineFeed, lane);
            masks.endsOfInput |= matches(bytes, kEndOfInput, lane);
            masks.commas |= matches(bytes, kFieldSeparator, lane);
            masks.markerStarts |= matches(bytes, kSkipMarker[0], lane);
        }
        return masks;
    }

    // What the fast path asks of a block, and no more: its line ends, and
    // whether it holds a byte that only the general path handles (Ctrl-Z or
    // the first byte of kSkipMarker), found with one mask for both.
    static LineEndMasks classifyLineEnds(const char* block) {
        LineEndMasks masks{0, 0, 0};
        for (int lane = 0; lane < 4; ++lane) {
            const __m128i bytes = load(block + 16 * lane);
            const __m128i unusual =
                _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(kEndOfInput)),
                             _mm_cmpeq_epi8(bytes, _mm_set1_epi8(kSkipMarker[0])));
            masks.carriageReturns |= matches(bytes, kCarriageReturn, lane);
            masks.lineFeeds |= matches(bytes, kLineFeed, lane);
            masks.unusual |= uint64_t(uint32_t(_mm_movemask_epi8(unusual))) << (16 * lane);
        }
        return masks;
    }

    static LineHead readHead(const char* line) {
        LineHead head;
        head.commas =
            uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(load(line), _mm_set1_epi8(kFieldSeparator))));
        WriteCompactDateOfFullDate(line, head.compactDate);
        return head;
    }

    static char* copyTail(char* to, PaddedBytes from) { return CopyInSteps(to, from); }

private:
    static __m128i load(const char* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    }

    // Bit i of the lane's 16 set where byte i is `c`, moved to the lane's
    // place among 64.
    static uint64_t matches(__m128i bytes, char c, int lane) {
        const int bits = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)));
        return uint64_t(uint32_t(bits)) << (16 * lane);
    }
};

}  // namespace zorvane
