// BarFile::build(): one pass over the file, in two parts on two threads
// when the file is large. The second part starts at a line that begins a
// bucket of the summary's seventh level, so that it and the first part
// fill in buckets of their own up to that level; the few above it that
// span both parts, and the check of the second part's first valid bar
// against the first part's last, are done once both are through.

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "bar_file.h"
#include "bar_line.h"
#include "full_read.h"
#include "io_error.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zorvane::chart {

namespace {

constexpr uint64_t kBlock = SummaryLevels::kFinestBars;
// Read in pieces that stay in the processor's cache while they are parsed.
constexpr size_t kPiece = 256 * 1024;
constexpr unsigned kSplitLevel = 6;
constexpr uint64_t kSplitLines = kBlock << (SummaryLevels::kLevelBits * kSplitLevel);
// Below this a second thread costs more than it saves.
constexpr uint64_t kSplitMinimumBytes = 16 << 20;

// Bits set in a 16-bit mask; the build assumes no POPCNT instruction, and
// the library's fallback is a call.
unsigned BitsSet(unsigned mask) {
    mask = mask - ((mask >> 1) & 0x5555);
    mask = (mask & 0x3333) + ((mask >> 2) & 0x3333);
    mask = (mask + (mask >> 4)) & 0x0f0f;
    return (mask + (mask >> 8)) & 0x1f;
}

// CR LF pairs in `bytes`, the byte before them being `before`.
uint64_t CountLineEnds(const char* bytes, size_t size, char before) {
    uint64_t count = 0;
    size_t i = 0;
#ifdef __SSE2__
    unsigned carry = before == '\r' ? 1 : 0;
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const auto crs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
        const auto lfs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
        count += BitsSet(lfs & ((crs << 1) | carry) & 0xffff);
        carry = crs >> 15;
    }
    before = i > 0 ? bytes[i - 1] : before;
#endif
    for (; i < size; ++i) {
        count += bytes[i] == '\n' && before == '\r' ? 1 : 0;
        before = bytes[i];
    }
    return count;
}

}  // namespace

// What a part of the build found besides what it wrote into the arrays.
// Each part writes its tally at every line; the two lie side by side, and
// sharing a cache line would have the two processors pass it back and
// forth at every line, which costs more than the second thread saves.
struct alignas(64) BarFile::Tally {
    uint64_t line = 0;  // the next line's number
    uint64_t counts[kAnomalyCount] = {};
    uint32_t first = 0;  // dates of the first and last valid bars
    uint32_t last = 0;
    uint64_t firstValidLine = UINT64_MAX;
    bool volume = false;
    SpanTotal block;  // the block under way
    AnomalySet blockFound = 0;
};

// Where the second part starts, once known. The first part claims each
// piece before it reads it; a split behind what it claimed comes too late.
struct BarFile::Split {
    std::mutex mutex;
    uint64_t byte = UINT64_MAX;
    uint64_t line = UINT64_MAX;
    uint64_t claimedTo = 0;
    bool settled = false;  // split or not, it is decided
};

void BarFile::handOver(const Tally& tally, uint64_t ready) {
    for (int kind = 0; kind < kAnomalyCount; ++kind) {
        anomalyCounts_[kind].store(tally.counts[kind], std::memory_order_relaxed);
    }
    firstDate_.store(tally.first, std::memory_order_relaxed);
    lastDate_.store(tally.last, std::memory_order_relaxed);
    hasVolume_.store(tally.volume, std::memory_order_relaxed);
    linesFound_.store(tally.line, std::memory_order_release);
    ready_.store(ready, std::memory_order_release);
}

bool BarFile::findSplit(uint64_t& byte, uint64_t& line, const StopFlag& stop) const {
    if (indexGiven_) {
        // The block nearest the middle by bytes, moved to a bucket's start.
        const uint64_t blocksPerSplit = kSplitLines / kBlock;
        const std::vector<uint64_t>& starts = given_->starts;
        const auto middle = std::lower_bound(starts.begin(), starts.end(), fileSize_ / 2);
        const uint64_t block = uint64_t(middle - starts.begin()) / blocksPerSplit * blocksPerSplit;
        if (block == 0 || block >= starts.size()) {
            return false;
        }
        byte = starts[block];
        line = block * kBlock;
        return true;
    }
    // Lines up to the middle counted, then the next line that starts a
    // bucket found line by line.
    std::vector<char> buffer(kPiece);
    const uint64_t middle = fileSize_ / 2;
    uint64_t count = 0;
    char before = 0;
    for (uint64_t at = 0; at < middle;) {
        if (stop.requested()) {
            return false;
        }
        const size_t want = size_t(std::min<uint64_t>(kPiece, middle - at));
        const size_t got = ReadFullyAt(fd_, buffer.data(), want, at);
        count += CountLineEnds(buffer.data(), got, before);
        if (got < want || got == 0) {
            return false;
        }
        before = buffer[got - 1];
        at += got;
    }
    const uint64_t target = (count / kSplitLines + 1) * kSplitLines;
    for (uint64_t at = middle; at < fileSize_;) {
        const size_t got =
            ReadFullyAt(fd_, buffer.data(), size_t(std::min<uint64_t>(kPiece, fileSize_ - at)), at);
        for (size_t i = 0; i < got; ++i) {
            if (buffer[i] == '\n' && before == '\r' && ++count == target) {
                byte = at + i + 1;
                line = count;
                return byte < fileSize_;
            }
            before = buffer[i];
        }
        if (got == 0) {
            return false;
        }
        at += got;
    }
    return false;
}

void BarFile::buildPart(Tally& tally, uint64_t startByte, uint64_t firstLine, uint64_t lineLimit,
                        Split* split, bool first, const StopFlag& stop) {
    tally.line = firstLine;
    const uint64_t firstBlock = firstLine / kBlock;
    QuotesCheck check;
    const auto take = [&](uint64_t start, PaddedLine text) {
        const uint64_t line = tally.line;
        if (!indexGiven_ && line % kBlock == 0) {
            builtStarts_.at(line / kBlock) = start;
        }
        const Bar bar = ParseBarLine(text);
        const AnomalySet found = check.next(bar);
        for (unsigned bits = found; bits != 0; bits &= bits - 1) {
            ++tally.counts[std::countr_zero(bits)];
        }
        tally.blockFound |= found;
        tally.block.add(bar);
        if (bar.valid) {
            if (tally.firstValidLine == UINT64_MAX) {
                tally.firstValidLine = line;
                tally.first = bar.date;
            }
            tally.last = bar.date;
            tally.volume = tally.volume || bar.hasVolume;
        }
        tally.line = line + 1;
        if (tally.line % kBlock == 0) {
            levels_.addBlock(line / kBlock, tally.block, firstBlock);
            blockAnomalies_.at(line / kBlock) = tally.blockFound;
            tally.block = SpanTotal();
            tally.blockFound = 0;
        }
    };

    // The buffer holds the line cut off by the end of the last piece, then
    // the next piece, then the padding; lines end at CR LF.
    std::vector<char> buffer(kPiece + kLinePadding);
    size_t carried = 0;
    uint64_t bufferStart = startByte;  // where buffer[0] lies in the file
    uint64_t readTo = startByte;
    uint64_t endByte = fileSize_;
    uint64_t padTo = indexGiven_ ? lineLimit : 0;
    for (;;) {
        if (stop.requested()) {
            return;
        }
        if (first && split != nullptr) {
            const std::lock_guard<std::mutex> lock(split->mutex);
            if (split->byte != UINT64_MAX) {
                endByte = split->byte;
                lineLimit = padTo = split->line;
            } else if (!split->settled) {
                split->claimedTo = readTo + kPiece;
            }
        }
        if (readTo >= endByte || tally.line >= lineLimit) {
            break;
        }
        buffer.resize(carried + kPiece + kLinePadding);
        const size_t want = size_t(std::min<uint64_t>(kPiece, endByte - readTo));
        const size_t got = ReadFullyAt(fd_, buffer.data() + carried, want, readTo);
        if (got < want && errno != 0) {
            // A file cut short ends the chart where it ends; one that can
            // no longer be read is an error, not a chart that stops there.
            ThrowIoErrorAbout(path_);
        }
        if (got == 0) {
            break;
        }
        readTo += got;
        const size_t filled = carried + got;
        const char* const bytes = buffer.data();
        size_t lineStart = 0;
        for (size_t from = carried; from < filled && tally.line < lineLimit;) {
            const void* found = std::memchr(bytes + from, '\n', filled - from);
            if (found == nullptr) {
                break;
            }
            const size_t lf = size_t(static_cast<const char*>(found) - bytes);
            if (lf > lineStart && bytes[lf - 1] == '\r') {
                take(bufferStart + lineStart,
                     PaddedLine{std::string_view(bytes + lineStart, lf - 1 - lineStart)});
                lineStart = lf + 1;
            }
            from = lf + 1;
        }
        carried = filled - lineStart;
        std::memmove(buffer.data(), bytes + lineStart, carried);
        bufferStart += lineStart;
        if (first) {
            handOver(tally, tally.line / kBlock * kBlock);
        }
    }
    if (carried != 0 && tally.line < lineLimit) {
        // The last line, without a line end.
        take(bufferStart, PaddedLine{std::string_view(buffer.data(), carried)});
    }
    // Lines the index counts (or the second part starts after) but the file
    // no longer holds are not bars.
    while (tally.line < padTo) {
        take(fileSize_, PaddedLine{});
    }
}

void BarFile::buildSecondPart(Tally& tally, Split& split, uint64_t lineLimit,
                              const StopFlag& stop) {
    uint64_t byte = 0;
    uint64_t line = 0;
    const bool found = findSplit(byte, line, stop);
    {
        const std::lock_guard<std::mutex> lock(split.mutex);
        split.settled = true;
        if (!found || split.claimedTo > byte) {
            return;  // the first part takes the whole file
        }
        split.byte = byte;
        split.line = line;
    }
    buildPart(tally, byte, line, lineLimit, nullptr, false, stop);
}

void BarFile::build(const StopFlag& stop) {
    if (buildStarted_) {
        return;
    }
    buildStarted_ = true;
    const uint64_t lineLimit = indexGiven_ ? given_->lineCount : UINT64_MAX;

    Tally firstPart;
    Tally secondPart;
    Split split;
    std::thread second;
    std::exception_ptr secondFailed;
    if (fileSize_ >= kSplitMinimumBytes) {
        try {
            second = std::thread([&]() noexcept {
                try {
                    buildSecondPart(secondPart, split, lineLimit, stop);
                } catch (...) {
                    secondFailed = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            // No second thread: one does it all.
        }
    }
    // The second part works on what lives here: it is waited for however
    // the first part ends, an error included.
    struct Joined {
        std::thread& thread;
        ~Joined() {
            if (thread.joinable()) {
                thread.join();
            }
        }
    } joined{second};
    buildPart(firstPart, 0, 0, lineLimit, second.joinable() ? &split : nullptr, true, stop);
    if (second.joinable()) {
        second.join();
    }
    if (secondFailed) {
        std::rethrow_exception(secondFailed);
    }
    if (stop.requested()) {
        return;
    }

    Tally& lastPart = split.byte != UINT64_MAX ? secondPart : firstPart;
    if (&lastPart == &secondPart) {
        // The second part checked its first valid bar against none.
        if (secondPart.firstValidLine != UINT64_MAX && firstPart.last != 0) {
            const AnomalySet found = QuotesCheck::DateAnomalies(firstPart.last, secondPart.first);
            for (unsigned bits = found; bits != 0; bits &= bits - 1) {
                ++firstPart.counts[std::countr_zero(bits)];
            }
            const uint64_t block = secondPart.firstValidLine / kBlock;
            if (block == secondPart.line / kBlock) {
                secondPart.blockFound |= found;  // in the block still under way
            } else {
                blockAnomalies_.at(block) |= found;
            }
        }
        for (int kind = 0; kind < kAnomalyCount; ++kind) {
            firstPart.counts[kind] += secondPart.counts[kind];
        }
        firstPart.first = firstPart.first != 0 ? firstPart.first : secondPart.first;
        firstPart.last = secondPart.last != 0 ? secondPart.last : firstPart.last;
        firstPart.volume = firstPart.volume || secondPart.volume;
        firstPart.line = secondPart.line;
    }
    const uint64_t lines = lastPart.line;
    const uint64_t blocks = (lines + kBlock - 1) / kBlock;
    const uint64_t lastPartStart = &lastPart == &secondPart ? split.line / kBlock : 0;
    if (lines % kBlock != 0) {
        levels_.addBlock(blocks - 1, lastPart.block, lastPartStart);
        blockAnomalies_.at(blocks - 1) = lastPart.blockFound;
    }
    if (lastPartStart != 0) {
        levels_.sumUpAcross(lastPartStart, blocks);
    }
    levels_.finish(blocks);
    handOver(firstPart, lines);
    done_.store(true, std::memory_order_release);
}

}  // namespace zorvane::chart
