#include "line_scanner.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zorvane {

namespace {

struct BlockMasks {
    uint64_t terminators;
    uint64_t commas;
    uint64_t capitalOs;
};

#if defined(__SSE2__)

BlockMasks Classify(const char* block) {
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

BlockMasks Classify(const char* block) {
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

int LowestBit(uint64_t mask) {
    return __builtin_ctzll(mask);
}

}  // namespace

LineScan ScanLine(const char* data, size_t start, size_t limit) {
    LineScan scan;
    for (size_t block = start; block < limit; block += 64) {
        const BlockMasks masks = Classify(data + block);
        const size_t available = limit - block;
        const uint64_t valid = available >= 64 ? ~uint64_t(0) : (uint64_t(1) << available) - 1;
        const uint64_t terminators = masks.terminators & valid;
        const uint64_t inLine = terminators ? (terminators & (0 - terminators)) - 1 : valid;

        const uint64_t commas = masks.commas & inLine;
        if (scan.firstComma == std::string_view::npos && commas) {
            scan.firstComma = block + LowestBit(commas);
        }
        // "Open" holds no terminator, so a match that fits before `limit` lies
        // wholly inside this line even when it runs into the next block.
        for (uint64_t os = masks.capitalOs & inLine; os && !scan.hasOpen; os &= os - 1) {
            const size_t at = block + LowestBit(os);
            scan.hasOpen = at + 4 <= limit && std::memcmp(data + at, "Open", 4) == 0;
        }
        if (terminators) {
            scan.end = block + LowestBit(terminators);
            scan.terminated = true;
            return scan;
        }
    }
    scan.end = limit;
    return scan;
}

}  // namespace zorvane
