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

#include "quote_rules.h"
#include "scan/block_masks.h"
#include "scan/narrow.h"

namespace zorvane {

// How far the scanner may read past the bytes it is given: buffers it scans
// must be this much larger than their contents. The bytes there are never
// taken into account.
inline constexpr size_t kScanPadding = 64;

// The masks of the 64 bytes from `data + block`; bytes at or past `limit`
// are left out.
inline BlockMasks ClassifyBlock(const char* data, size_t block, size_t limit) {
    BlockMasks masks = NarrowScan::classify(data + block);
    const size_t available = limit - block;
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

// Whether the skip marker starts at one of `starts` and ends before
// `limit`. The marker holds no line end, so a match lies wholly inside the
// line it starts in, even when it runs into the next block.
inline bool HoldsMarkerAt(const char* data, size_t block, uint64_t starts, size_t limit) {
    for (; starts; starts &= starts - 1) {
        const size_t at = block + LowestBit(starts);
        if (at + kSkipMarker.size() <= limit &&
            std::memcmp(data + at, kSkipMarker.data(), kSkipMarker.size()) == 0) {
            return true;
        }
    }
    return false;
}

// What the conversion needs to know of one line.
struct LineFacts {
    size_t end = 0;                              // its terminator, or `limit`
    size_t firstComma = std::string_view::npos;  // before `end`
    bool holdsMarker = false;                    // kSkipMarker wholly before `end`
    bool terminated = false;                     // a terminator stands before `limit`
};

// The facts of the line from `start`, looking no further than `limit`.
LineFacts ScanLine(const char* data, size_t start, size_t limit);

}  // namespace zorvane
