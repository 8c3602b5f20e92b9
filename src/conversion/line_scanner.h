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

namespace detail {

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

inline uint32_t CommasIn16(const char* at) {
    uint32_t commas = 0;
    for (int i = 0; i < 16; ++i) {
        commas |= at[i] == kFieldSeparator ? uint32_t(1) << i : 0;
    }
    return commas;
}

#endif

}  // namespace detail

inline int LowestBit(uint64_t mask) {
    return __builtin_ctzll(mask);
}

inline bool HasWideCompares() {
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2");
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
