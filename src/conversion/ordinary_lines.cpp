#include "ordinary_lines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "quote_rules.h"
#include "scan/block_masks.h"
#include "scan/narrow.h"

#if defined(__x86_64__)
#include "scan/avx2.h"
#endif

namespace zorvane {

namespace {

// The fast path takes lines that hold the whole date and more, and finds
// their first comma among the kLineHeadSize bytes of their head.
constexpr size_t kShortestOrdinaryLine = kDateSize + 1;

// The fast path takes lines ended by CR LF and copies that line end along
// with the tail, as the output's own.
static_assert(kOutputLineEnd == std::string_view("\r\n"));

// The output buffer a writing thread has just read from is slow to take
// back for writing: a store to one of its lines waits until the line is
// fetched from the other core and the copy there dropped. Asking for each
// part of it this far ahead of the cursor hides much of that wait, and
// asking for it to be written (where the processor can) hides more: an
// ordinary prefetch brings a line shared, and the store still has to claim
// it.
constexpr size_t kOutputPrefetchDistance = 2048;

// Only the wide fast path asks for writing, where the processor has
// PREFETCHW; anywhere else every prefetch is an ordinary one.
template <bool kForWriting>
inline void PrefetchOutput(const char* at) {
    __builtin_prefetch(at, kForWriting ? 1 : 0, 3);
}

// The fast path lists the line ends of this many blocks before it converts
// their lines; a block holds at most one per two bytes (CR LF).
constexpr size_t kBlocksPerBatch = 16;
constexpr size_t kMostLineEndsPerBlock = 32;

// Whether a block holds only bytes of ordinary lines: no Ctrl-Z, no byte
// that could start the skip marker, and every line end a CR LF (the CR of
// the first may end the block before, `carriageReturnBefore`).
inline bool IsOrdinaryBlock(const LineEndMasks& masks, uint64_t carriageReturnBefore) {
    return masks.unusual == 0 &&
           masks.lineFeeds == ((masks.carriageReturns << 1) | carriageReturnBefore);
}

// The most output that the lines ending at `lineEnds[0..count)` can give,
// from `line`, the first one's start: each gives the prefix and the compact
// date, `prefixAndDateSize` bytes, and at most its own bytes (its tail is
// part of them).
inline size_t MostOutputOfLines(const char* line, const char* const* lineEnds, size_t count,
                                size_t prefixAndDateSize) {
    return count == 0 ? 0 : size_t(lineEnds[count - 1] + 1 - line) + count * prefixAndDateSize;
}

// Lists where the bits set in `bits` stand, counting from `base`, from
// `list` on, and returns how many there are. The first few are written
// whatever their number, so that blocks of ordinary lines take no branch
// that depends on how many lines end in them; `list` has room for that many
// more entries than there are bits.
constexpr size_t kLineEndsListedAtOnce = 4;
inline size_t ListBits(uint64_t bits, const char* base, const char** list) {
    const size_t count = size_t(std::popcount(bits));
    for (size_t i = 0; i < kLineEndsListedAtOnce; ++i) {
        list[i] = base + std::countr_zero(bits);
        bits &= bits - 1;
        // Keeps the compiler from branching on whether `bits` ran out,
        // which would bring back the unpredictable branch.
        asm("" : "+r"(bits));
    }
    for (size_t i = kLineEndsListedAtOnce; i < count; ++i) {
        list[i] = base + std::countr_zero(bits);
        bits &= bits - 1;
    }
    return count;
}

// The fast path in one width's compares and moves.
//
// The blocks are taken a batch at a time: first the line ends of the
// whole batch are listed, then its lines converted from the list. A loop
// over the line ends of each block would run once or twice by turns as
// lines fall across blocks, and the processor mispredicts about one turn
// in every block; a loop over lines runs alike for every line.
//
// Room for the output is reserved once a batch, for the most its lines
// can give: a check line by line is a compare and a branch on every
// line, which this loop feels.
//
// Everything the loop needs is held in local variables, the chunk and the
// writer (as a Batch) too: the compiler must assume that any store of
// output bytes changes whatever lies in memory elsewhere.
template <class Scan, bool kPrefetchForWriting>
size_t ConvertOrdinaryLinesWith(const PaddedBytes& bytes, size_t pos, OutputLineWriter& writer) {
    const PaddedBytes chunk = bytes;
    const char* const data = chunk.data();
    const size_t end = chunk.size();
    // Files of other line ends come here after every line: they leave
    // at the first block, before the setting up.
    if (pos + kBlockSize > end || !IsOrdinaryBlock(Scan::classifyLineEnds(data + pos), 0)) {
        return pos;
    }
    OutputLineWriter::Batch out = writer.batch();
    const size_t prefixAndDateSize = out.prefixSize() + kCompactDateSize;
    const char* line = data + pos;
    size_t block = pos;
    uint64_t carriageReturnBefore = 0;  // the block before ended in CR
    bool ordinary = true;
    while (ordinary && block + kBlockSize <= end) {
        const size_t batchEnd = std::min(end, block + kBlocksPerBatch * kBlockSize);
        const char* lineEnds[kBlocksPerBatch * kMostLineEndsPerBlock + kLineEndsListedAtOnce];
        size_t count = 0;
        for (; block + kBlockSize <= batchEnd; block += kBlockSize) {
            const LineEndMasks masks = Scan::classifyLineEnds(data + block);
            if (!IsOrdinaryBlock(masks, carriageReturnBefore)) {
                ordinary = false;
                break;
            }
            carriageReturnBefore = masks.carriageReturns >> 63;
            count += ListBits(masks.lineFeeds, data + block, lineEnds + count);
        }
        // With the smallest buffers a batch's lines may not all fit an
        // empty one: the batch ends with those that do, and the next
        // line goes the general way.
        size_t most = MostOutputOfLines(line, lineEnds, count, prefixAndDateSize);
        if (out.room() < most) {
            while (count > 0 && most > out.capacity()) {
                most = MostOutputOfLines(line, lineEnds, --count, prefixAndDateSize);
                ordinary = false;
            }
            out.reserve(most);
        }
        for (const char* const* lineEnd = lineEnds; lineEnd != lineEnds + count; ++lineEnd) {
            const char* const lineFeed = *lineEnd;
            const size_t length = size_t(lineFeed - 1 - line);
            const LineHead head = Scan::readHead(line);
            // The head's first comma is the line's when it lies in the
            // line; npos, past every line, when there is none.
            const size_t firstComma = FirstComma(head.commas, 0);
            if (length < kShortestOrdinaryLine || firstComma >= length) {
                ordinary = false;
                break;
            }
            // The tail keeps the line's CR LF, which is the output's line end.
            const size_t tailSize = length + kOutputLineEnd.size() - firstComma;
            out.writeLine<Scan>(head.compactDate,
                                chunk.part(size_t(line - data) + firstComma, tailSize));
            line = lineFeed + 1;
            PrefetchOutput<kPrefetchForWriting>(out.cursor() + kOutputPrefetchDistance);
        }
    }
    writer.takeBack(out);
    return size_t(line - data);
}

}  // namespace

// The fast path compiled for the narrow compares, and for the wider ones
// twice: with the prefetch for writing and without, for processors that
// lack it, rather than a test on every line. Flattened, so that the
// scanner's steps are inlined into each.
__attribute__((flatten)) size_t ConvertOrdinaryLinesNarrow(const PaddedBytes& chunk, size_t pos,
                                                           OutputLineWriter& writer) {
    return ConvertOrdinaryLinesWith<NarrowScan, false>(chunk, pos, writer);
}

#if defined(__x86_64__)
ZORVANE_AVX2_CODE __attribute__((flatten)) size_t ConvertOrdinaryLinesWide(
    const PaddedBytes& chunk, size_t pos, OutputLineWriter& writer, bool prefetchForWriting) {
    return prefetchForWriting ? ConvertOrdinaryLinesWith<Avx2Scan, true>(chunk, pos, writer)
                              : ConvertOrdinaryLinesWith<Avx2Scan, false>(chunk, pos, writer);
}
#endif

}  // namespace zorvane
