// The scanner in plain C++, for processors without SSE2: a byte at a time,
// giving the same masks as the vector compares.
#pragma once

#include <cstdint>

#include "padded_bytes.h"
#include "scan/block_masks.h"

namespace zorvane {

// Turns input bytes into bit masks with plain byte compares. classify marks each kind of byte in a
// 64-byte block, and classifyLineEnds folds its result into the smaller set; readHead and copyTail
// serve single lines. It keeps no state.
struct PortableScan {
    static BlockMasks classify(const char* block) {
        BlockMasks masks{0, 0, 0, 0, 0};
        for (size_t i = 0; i < kBlockSize; ++i) {
            // The one is widened before the shift, since bits 32 to 63 would not fit an int.
            const uint64_t bit = uint64_t(1) << i;
            masks.carriageReturns |= block[i] == kCarriageReturn ? bit : 0;
            masks.lineFeeds |= block[i] == kLineFeed ? bit : 0;
            masks.endsOfInput |= block[i] == kEndOfInput ? bit : 0;
            masks.commas |= block[i] == kFieldSeparator ? bit : 0;
            masks.markerStarts |= block[i] == kSkipMarker[0] ? bit : 0;
        }
        return masks;
    }

    static LineEndMasks classifyLineEnds(const char* block) {
        const BlockMasks masks = classify(block);
        return LineEndMasks{masks.carriageReturns, masks.lineFeeds,
                            masks.endsOfInput | masks.markerStarts};
    }

    static LineHead readHead(const char* line) {
        LineHead head;
        head.commas = 0;
        // Reads 16 bytes however short the line is, so they must be readable, and commas past the
        // line's end are marked too.
        for (size_t i = 0; i < kLineHeadSize; ++i) {
            head.commas |= line[i] == kFieldSeparator ? uint32_t(1) << i : 0;
        }
        WriteCompactDateOfFullDate(line, head.compactDate);
        return head;
    }

    static char* copyTail(char* to, PaddedBytes from) { return CopyInSteps(to, from); }
};

}  // namespace zorvane
