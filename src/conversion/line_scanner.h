// Finds, 64 bytes at a time, the bytes the conversion cares about: line
// ends, commas and the first letter of the skip marker. A library call per
// fact and line costs several times more than copying the bytes, so every
// byte is classified once with vector compares, and a line is then a few
// bit operations. Both the converter's fast path and its line-by-line path
// read the input through this one classification.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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
    if (available < 64) {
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
