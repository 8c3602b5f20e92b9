// Finds, in one pass over 64-byte blocks, where a quote line ends, where its
// first comma stands and whether it holds "Open": the three facts the
// conversion needs of every line. A library call per fact and line costs
// several times more than copying the bytes, so this is done with vector
// compares where the processor has them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zorvane {

// Bytes that end a quote line: CR, LF and Ctrl-Z (which also ends the input).
inline constexpr char kCarriageReturn = '\r';
inline constexpr char kLineFeed = '\n';
inline constexpr char kEndOfInput = '\x1a';

// How far ScanLine may read past `limit`: buffers it scans must be this much
// larger than their contents. The bytes there are never taken into account.
inline constexpr size_t kScanPadding = 64;

struct LineScan {
    size_t end = 0;                              // the terminator, or `limit`
    size_t firstComma = std::string_view::npos;  // before `end`
    bool hasOpen = false;                        // "Open" wholly before min(end, limit)
    bool terminated = false;                     // a terminator stands before `limit`
};

struct BlockMasks {
    uint64_t terminators;
    uint64_t commas;
    uint64_t capitalOs;
};

namespace detail {

#if defined(__SSE2__)

inline BlockMasks Classify(const char* block) {
    const __m128i cr = _mm_set1_epi8(kCarriageReturn);
    const __m128i lf = _mm_set1_epi8(kLineFeed);
    const __m128i sub = _mm_set1_epi8(kEndOfInput);
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i capitalO = _mm_set1_epi8('O');
    BlockMasks masks{0, 0, 0};
    for (int lane = 0; lane < 4; ++lane) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * lane));
        const __m128i ends =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
                         _mm_cmpeq_epi8(bytes, sub));
        const int shift = 16 * lane;
        masks.terminators |= uint64_t(uint32_t(_mm_movemask_epi8(ends))) << shift;
        masks.commas |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, comma))))
                        << shift;
        masks.capitalOs |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, capitalO))))
                           << shift;
    }
    return masks;
}

#else

inline BlockMasks Classify(const char* block) {
    BlockMasks masks{0, 0, 0};
    for (int i = 0; i < 64; ++i) {
        const char c = block[i];
        const uint64_t bit = uint64_t(1) << i;
        if (c == kCarriageReturn || c == kLineFeed || c == kEndOfInput) {
            masks.terminators |= bit;
        }
        if (c == ',') {
            masks.commas |= bit;
        }
        if (c == 'O') {
            masks.capitalOs |= bit;
        }
    }
    return masks;
}

#endif

inline int LowestBit(uint64_t mask) {
    return __builtin_ctzll(mask);
}

}  // namespace detail

// The byte classes of the 64 bytes from `block`, bit i standing for byte i;
// bytes at or past `limit` are left out. Inline: it runs for every block.
inline BlockMasks ClassifyBlock(const char* data, size_t block, size_t limit) {
    BlockMasks masks = detail::Classify(data + block);
    const size_t available = limit - block;
    if (available < 64) {
        const uint64_t valid = (uint64_t(1) << available) - 1;
        masks.terminators &= valid;
        masks.commas &= valid;
        masks.capitalOs &= valid;
    }
    return masks;
}

// Whether "Open" starts at one of the `capitalOs` and fits before `limit`.
// "Open" holds no terminator, so a match that fits before `limit` lies
// wholly inside its line even when it runs into the next block.
inline bool HasOpenAt(const char* data, size_t block, uint64_t capitalOs, size_t limit) {
    for (; capitalOs; capitalOs &= capitalOs - 1) {
        const size_t at = block + detail::LowestBit(capitalOs);
        if (at + 4 <= limit && std::memcmp(data + at, "Open", 4) == 0) {
            return true;
        }
    }
    return false;
}

// The facts of the line from `start`, looking no further than `limit`.
LineScan ScanLine(const char* data, size_t start, size_t limit);

}  // namespace zorvane
