// The scanner in the 32-byte compares of AVX2, for the fast path on
// processors that have them: the wide width. Code that calls it must be
// compiled for the same instructions (ZORVANE_AVX2_CODE) and run only where
// Avx2Scan::runsHere() says so.
#pragma once

#include <cpuid.h>
#include <immintrin.h>

#include <cstdint>

#include "padded_bytes.h"
#include "scan/block_masks.h"

// The instructions this code is compiled for, named once: both the target
// attribute and the check of the processor are made from this list. Every
// processor with AVX2 has the bit counting instructions too, and the code
// compiled for one uses the others.
// clang-format off
#define ZORVANE_AVX2_FEATURES(EACH, BETWEEN) EACH(avx2) BETWEEN EACH(bmi) BETWEEN EACH(popcnt)
// clang-format on
#define ZORVANE_FEATURE_NAME(feature) #feature
#define ZORVANE_FEATURE_PRESENT(feature) __builtin_cpu_supports(#feature)

// The same and PREFETCHW, which only the prefetch for writing emits, and
// which code compiled this way runs only where prefetchesForWritingHere().
#define ZORVANE_AVX2_CODE \
    __attribute__((target(ZORVANE_AVX2_FEATURES(ZORVANE_FEATURE_NAME, ",") ",prfchw")))

namespace zorvane {

struct Avx2Scan {
    static bool runsHere() { return ZORVANE_AVX2_FEATURES(ZORVANE_FEATURE_PRESENT, &&); }

    // Some of the first processors with AVX2 lack PREFETCHW. CPUID is asked
    // directly: unlike the features above, it has no name that every
    // compiler building this (clang 14 for the fuzz target) knows.
    static bool prefetchesForWritingHere() {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        return __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) && (ecx & bit_PRFCHW) != 0;
    }

    ZORVANE_AVX2_CODE static LineEndMasks classifyLineEnds(const char* block) {
        const __m256i low = load(block);
        const __m256i high = load(block + 32);
        return LineEndMasks{matches(low, high, kCarriageReturn), matches(low, high, kLineFeed),
                            unusual(low) | unusual(high) << 32};
    }

    ZORVANE_AVX2_CODE static LineHead readHead(const char* line) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
        const __m128i order =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(kCompactDateOrder.at));
        LineHead head;
        head.commas =
            uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(kFieldSeparator))));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(head.compactDate),
                         _mm_shuffle_epi8(bytes, order));
        return head;
    }

    // CopyInSteps in two 32-byte moves a step.
    ZORVANE_AVX2_CODE static char* copyTail(char* to, PaddedBytes from) {
        static_assert(kCopyStep == 64);
        size_t done = 0;
        do {
            const __m256i low = load(from.data() + done);
            const __m256i high = load(from.data() + done + 32);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + done), low);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + done + 32), high);
            done += kCopyStep;
        } while (done < from.size());
        return to + from.size();
    }

private:
    ZORVANE_AVX2_CODE static __m256i load(const char* at) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    }

    // Bit i set where byte i of the 64 in `low` and `high` is `c`.
    ZORVANE_AVX2_CODE static uint64_t matches(__m256i low, __m256i high, char c) {
        const __m256i wanted = _mm256_set1_epi8(c);
        const uint64_t lowBits = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted)));
        const uint64_t highBits = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted)));
        return lowBits | highBits << 32;
    }

    // Ctrl-Z or the first byte of kSkipMarker, in one mask.
    ZORVANE_AVX2_CODE static uint64_t unusual(__m256i bytes) {
        return uint32_t(_mm256_movemask_epi8(
            _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(kEndOfInput)),
                            _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(kSkipMarker[0])))));
    }
};

}  // namespace zorvane
