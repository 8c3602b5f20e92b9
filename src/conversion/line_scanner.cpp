#include "line_scanner.h"

namespace zorvane {

LineFacts ScanLine(const char* data, size_t start, size_t limit) {
    LineFacts facts;
    for (size_t block = start; block < limit; block += 64) {
        const BlockMasks masks = ClassifyBlock(data, block, limit);
        const uint64_t terminators = masks.terminators();
        const uint64_t inLine = terminators ? (terminators & (0 - terminators)) - 1 : ~uint64_t(0);
        const uint64_t commas = masks.commas & inLine;
        if (facts.firstComma == std::string_view::npos && commas) {
            facts.firstComma = block + LowestBit(commas);
        }
        facts.holdsMarker =
            facts.holdsMarker || HoldsMarkerAt(data, block, masks.markerStarts & inLine, limit);
        if (terminators) {
            facts.end = block + LowestBit(terminators);
            facts.terminated = true;
            return facts;
        }
    }
    facts.end = limit;
    return facts;
}

}  // namespace zorvane
