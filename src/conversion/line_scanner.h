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

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "quote_rules.h"

namespace zorvane {

// How far the scanner may read past the bytes it is given: buffers it scans
// must be this much larger than their contents. The bytes there are never
// taken into account.
inline constexpr size_t kScanPadding = 64;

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

namespace detail {

// The compact date as a byte shuffle: byte i of the result is byte
// kCompactDateOrder[i] of the line.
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

#if defined(__SSE2__)

inline uint64_t Matches(__m128i bytes, char c, int lane) {
    const int bits = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)));
    return uint64_t(uint32_t(bits)) << (16 * lane);
}

inline BlockMasks Classify(const char* block) {
    BlockMasks masks{0, 0, 0, 0, 0};
    for (int lane = 0; lane < 4; ++lane) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * lane));
        masks.carriageReturns |= Matches(bytes, kCarriageReturn, lane);
        masks.lineFeeds |= Matches(bytes, kLineFeed, lane);
        masks.endsOfInput |= Matches(bytes, kEndOfInput, lane);
        masks.commas |= Matches(bytes, kFieldSeparator, lane);
        masks.markerStarts |= Matches(bytes, kSkipMarker[0], lane);
    }
    return masks;
}

// The commas among the first 16 bytes from `at`.
inline uint32_t CommasIn16(const char* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(kFieldSeparator))));
}

inline LineHead ReadLineHead(const char* line) {
    LineHead head;
    head.commas = CommasIn16(line);
    WriteCompactDateOfFullDate(line, head.compactDate);
    return head;
}

// What the fast path asks of a block, and no more: its line ends, and
// whether it holds a byte that only the general path handles (Ctrl-Z or
// the first byte of kSkipMarker), found with one mask for both.
inline LineEndMasks ClassifyLineEnds(const char* block) {
    LineEndMasks masks{0, 0, 0};
    for (int lane = 0; lane < 4; ++lane) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * lane));
        const __m128i unusual = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(kEndOfInput)),
                                             _mm_cmpeq_epi8(bytes, _mm_set1_epi8(kSkipMarker[0])));
        masks.carriageReturns |= Matches(bytes, kCarriageReturn, lane);
        masks.lineFeeds |= Matches(bytes, kLineFeed, lane);
        masks.unusual |= uint64_t(uint32_t(_mm_movemask_epi8(unusual))) << (16 * lane);
    }
    return masks;
}

#endif

#if defined(__x86_64__)

// The same with 32-byte compares, for processors that have them; callers
// check with HasWideCompares() and must be compiled for AVX2 themselves.
__attribute__((target("avx2"))) inline uint64_t Matches(__m256i low, __m256i high, char c) {
    const __m256i wanted = _mm256_set1_epi8(c);
    const uint64_t lowBits = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted)));
    const uint64_t highBits = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted)));
    return lowBits | highBits << 32;
}

__attribute__((target("avx2"))) inline BlockMasks ClassifyWide(const char* block) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
    return BlockMasks{Matches(low, high, kCarriageReturn), Matches(low, high, kLineFeed),
                      Matches(low, high, kEndOfInput), Matches(low, high, kFieldSeparator),
                      Matches(low, high, kSkipMarker[0])};
}

__attribute__((target("avx2"))) inline uint64_t UnusualBytes(__m256i bytes) {
    return uint32_t(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(kEndOfInput)),
                        _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(kSkipMarker[0])))));
}

__attribute__((target("avx2"))) inline LineEndMasks ClassifyLineEndsWide(const char* block) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
    return LineEndMasks{Matches(low, high, kCarriageReturn), Matches(low, high, kLineFeed),
                        UnusualBytes(low) | UnusualBytes(high) << 32};
}

__attribute__((target("avx2"))) inline LineHead ReadLineHeadWide(const char* line) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
    const __m128i order = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kCompactDateOrder.at));
    LineHead head;
    head.commas =
        uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(kFieldSeparator))));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(head.compactDate), _mm_shuffle_epi8(bytes, order));
    return head;
}

#endif

#if !defined(__SSE2__)

inline BlockMasks Classify(const char* block) {
    BlockMasks masks{0, 0, 0, 0, 0};
    for (int i = 0; i < 64; ++i) {
        const uint64_t bit = uint64_t(1) << i;
        masks.carriageReturns |= block[i] == kCarriageReturn ? bit : 0;
        masks.lineFeeds |= block[i] == kLineFeed ? bit : 0;
        masks.endsOfInput |= block[i] == kEndOfInput ? bit : 0;
        masks.commas |= block[i] == kFieldSeparator ? bit : 0;
        masks.markerStarts |= block[i] == kSkipMarker[0] ? bit : 0;
    }
    return masks;
}

inline LineEndMasks ClassifyLineEnds(const char* block) {
    const BlockMasks masks = Classify(block);
    return LineEndMasks{masks.carriageReturns, masks.lineFeeds,
                        masks.endsOfInput | masks.markerStarts};
}

inline uint32_t CommasIn16(const char* at) {
    uint32_t commas = 0;
    for (int i = 0; i < 16; ++i) {
        commas |= at[i] == kFieldSeparator ? uint32_t(1) << i : 0;
    }
    return commas;
}

inline LineHead ReadLineHead(const char* line) {
    LineHead head;
    head.commas = CommasIn16(line);
    WriteCompactDateOfFullDate(line, head.compactDate);
    return head;
}

#endif

}  // namespace detail

inline int LowestBit(uint64_t mask) {
    return __builtin_ctzll(mask);
}

// The wide compares come with bit counting instructions on every processor
// that has them; the code compiled for one uses the others too.
inline bool HasWideCompares() {
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("popcnt");
#else
    return false;
#endif
}

// The masks of the 64 bytes from `data + block`; bytes at or past `limit`
// are left out.
inline BlockMasks ClassifyBlock(const char* data, size_t block, size_t limit) {
    BlockMasks masks = detail::Classify(data + block);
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
