/*
 * Walks a line block by block, gathering its facts from bit masks until a terminator or the end of
 * the bytes.
 */
#include "line_scanner.h"

#include <bit>

namespace zorvane {

// The line's bits in each block are those before its first terminator.
LineFacts ScanLine(PaddedBytes bytes, size_t start) {
    LineFacts facts;
    for (size_t block = start; block < bytes.size(); block += kBlockSize) {
        const BlockMasks masks = ClassifyBlock(bytes, block);
        const uint64_t terminators = masks.terminators();
        // Keeps the bits below the lowest terminator: 0b101000 isolates 0b1000, and less one that
        // is 0b111, the three bytes before it. Without a terminator the whole block counts.
        const uint64_t inLine = terminators ? (terminators & (0 - terminators)) - 1 : ~uint64_t(0);
        if (facts.firstComma == std::string_view::npos) {
            facts.firstComma = FirstComma(masks.commas & inLine, block);
        }
        facts.holdsSkipMarker = facts.holdsSkipMarker ||
                                HoldsSkipMarker(bytes.view(), block, masks.markerStarts & inLine);
        if (terminators) {
            facts.end = block + size_t(std::countr_zero(terminators));
            facts.terminated = true;
            return facts;
        }
    }
    facts.end = bytes.size();
    return facts;
}

}  // namespace zorvane
