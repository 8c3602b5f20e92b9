// What the line-by-line path and the long-line path learn of a line: where
// it ends, where its first comma is, and whether it holds the skip marker.
// A library call per fact and line costs several times more than copying
// the bytes, so the bytes are classified 64 at a time with the narrow
// scanner's vector compares, and the rules' functions (quote_rules.h)
// decide from the masks in a few bit operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "padded_bytes.h"
#include "quote_rules.h"
#include "scan/block_masks.h"
#include "scan/narrow.h"

namespace zorvane {

// The masks of the 64 bytes from `block`, which lies within `bytes`; those
// past their end are left out.
inline BlockMasks ClassifyBlock(PaddedBytes bytes, size_t block) {
    static_assert(kBlockSize <= kReadPadding);
    BlockMasks masks = NarrowScan::classify(bytes.data() + block);
    const size_t available = bytes.size() - block;
    if (available < kBlockSize) {
        const uint64_t valid = (uint64_t(1) << available) - 1;
        masks.carriageReturns &= valid;
        masks.lineFeeds &= valid;
        masks.endsOfInput &= valid;
        masks.commas &= valid;
        masks.markerStarts &= valid;
    }
    return masks;
}

// What the conversion needs to know of one line.
struct LineFacts {
    size_t end = 0;                              // its terminator, or the end of the bytes
    size_t firstComma = std::string_view::npos;  // FirstComma(), before `end`
    bool holdsSkipMarker = false;                // HoldsSkipMarker(), wholly before `end`
    bool terminated = false;                     // a terminator stands within the bytes
};

// The facts of the line from `start`, looking no further than `bytes`.
LineFacts ScanLine(PaddedBytes bytes, size_t start);

}  // namespace zorvane
