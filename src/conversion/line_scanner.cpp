#include "line_scanner.h"

namespace zorvane {

LineScan ScanLine(const char* data, size_t start, size_t limit) {
    LineScan scan;
    for (size_t block = start; block < limit; block += 64) {
        const BlockMasks masks = ClassifyBlock(data, block, limit);
        const uint64_t inLine =
            masks.terminators ? (masks.terminators & (0 - masks.terminators)) - 1 : ~uint64_t(0);
        const uint64_t commas = masks.commas & inLine;
        if (scan.firstComma == std::string_view::npos && commas) {
            scan.firstComma = block + detail::LowestBit(commas);
        }
        scan.hasOpen = scan.hasOpen || HasOpenAt(data, block, masks.capitalOs & inLine, limit);
        if (masks.terminators) {
            scan.end = block + detail::LowestBit(masks.terminators);
            scan.terminated = true;
            return scan;
        }
    }
    scan.end = limit;
    return scan;
}

}  // namespace zorvane
