// What the scanners tell of the input, whichever instructions they use: a
// block of 64 bytes as bit masks, and the head of a line. Every scanner
// finds the same bits; only the speed differs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quote_rules.h"

namespace zorvane {

inline constexpr size_t kBlockSize = 64;

// Bit i of each mask stands for byte i of the block.
struct BlockMasks {
    uint64_t carriageReturns;
    uint64_t lineFeeds;
    uint64_t endsOfInput;
    uint64_t commas;
    uint64_t markerStarts;  // the first byte of kSkipMarker

    uint64_t terminators() const { return carriageReturns | lineFeeds | endsOfInput; }
};

// The same reduced to what the fast path asks.
struct LineEndMasks {
    uint64_t carriageReturns;
    uint64_t lineFeeds;
    uint64_t unusual;  // kEndOfInput or the first byte of kSkipMarker
};

// What the fast path reads of a line's first 16 bytes in one load: where
// its commas are, and its compact date, for a line that holds the whole date.
inline constexpr size_t kLineHeadSize = 16;
struct LineHead {
    uint32_t commas;  // bit i for byte i
    char compactDate[kCompactDateSize];
};

// The compact date as a byte shuffle: byte i of the result is byte
// kCompactDateOrder.at[i] of the line.
struct CompactDateOrder {
    char at[kLineHeadSize];
};
constexpr CompactDateOrder MakeCompactDateOrder() {
    CompactDateOrder order{};
    size_t to = 0;
    for (const DatePiece piece : kCompactDatePieces) {
        for (size_t i = 0; i < piece.count; ++i) {
            order.at[to++] = char(piece.first + i);
        }
    }
    static_assert(kDateSize <= kLineHeadSize);
    return order;
}
inline constexpr CompactDateOrder kCompactDateOrder = MakeCompactDateOrder();

}  // namespace zorvane
