// BarFile::build(): the one pass over the file.
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>

#include "bar_file.h"
#include "bar_line.h"

namespace zorvane::chart {

namespace {

constexpr uint64_t kBlock = SummaryLevels::kFinestBars;
// Read in pieces that stay in the processor's cache while they are parsed.
constexpr size_t kPiece = 256 * 1024;

// Reads up to `size` bytes; fewer only at the end of the file, or where it
// cannot be read any more, which ends it as well.
size_t ReadAt(int fd, char* into, size_t size, uint64_t offset) {
    size_t filled = 0;
    while (filled < size) {
        const ssize_t got = ::pread(fd, into + filled, size - filled, off_t(offset + filled));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        filled += size_t(got);
    }
    return filled;
}

}  // namespace

void BarFile::build(const StopFlag& stop) {
    if (buildStarted_) {
        return;
    }
    buildStarted_ = true;

    const uint64_t maxLines = indexGiven_ ? givenLines_ : UINT64_MAX;
    uint64_t line = 0;
    SpanTotal block;
    AnomalySet blockFound = 0;
    QuotesCheck check;
    uint64_t counts[kAnomalyCount] = {};
    uint32_t first = 0;
    uint32_t last = 0;
    bool volume = false;

    const auto take = [&](uint64_t start, std::string_view text) {
        if (!indexGiven_ && line % kBlock == 0) {
            builtStarts_.at(line / kBlock) = start;
        }
        const Bar bar = ParseBarLine(text);
        const AnomalySet found = check.next(bar);
        for (unsigned bits = found; bits != 0; bits &= bits - 1) {
            ++counts[std::countr_zero(bits)];
        }
        blockFound |= found;
        block.add(bar);
        if (bar.valid) {
            first = first == 0 ? bar.date : first;
            last = bar.date;
            volume = volume || bar.hasVolume;
        }
        ++line;
        if (line % kBlock == 0) {
            levels_.addBlock(line / kBlock - 1, block);
            blockAnomalies_.at(line / kBlock - 1) = blockFound;
            block = SpanTotal();
            blockFound = 0;
        }
    };
    const auto handOver = [&](uint64_t ready) {
        for (int kind = 0; kind < kAnomalyCount; ++kind) {
            anomalyCounts_[kind].store(counts[kind], std::memory_order_relaxed);
        }
        firstDate_.store(first, std::memory_order_relaxed);
        lastDate_.store(last, std::memory_order_relaxed);
        hasVolume_.store(volume, std::memory_order_relaxed);
        linesFound_.store(line, std::memory_order_release);
        ready_.store(ready, std::memory_order_release);
    };

    // The buffer holds the line cut off by the end of the last piece, then
    // the next piece; lines end at CR LF.
    std::vector<char> buffer(kPiece);
    size_t carried = 0;
    uint64_t bufferStart = 0;  // where buffer[0] lies in the file
    uint64_t readTo = 0;
    while (readTo < fileSize_ && line < maxLines) {
        if (stop.requested()) {
            return;
        }
        buffer.resize(carried + kPiece);
        const size_t got = ReadAt(fd_, buffer.data() + carried,
                                  size_t(std::min<uint64_t>(kPiece, fileSize_ - readTo)), readTo);
        if (got == 0) {
            break;
        }
        readTo += got;
        const size_t filled = carried + got;
        const char* const bytes = buffer.data();
        size_t lineStart = 0;
        for (size_t from = carried; from < filled && line < maxLines;) {
            const void* found = std::memchr(bytes + from, '\n', filled - from);
            if (found == nullptr) {
                break;
            }
            const size_t lf = size_t(static_cast<const char*>(found) - bytes);
            if (lf > lineStart && bytes[lf - 1] == '\r') {
                take(bufferStart + lineStart,
                     std::string_view(bytes + lineStart, lf - 1 - lineStart));
                lineStart = lf + 1;
            }
            from = lf + 1;
        }
        carried = filled - lineStart;
        std::memmove(buffer.data(), bytes + lineStart, carried);
        bufferStart += lineStart;
        handOver(line / kBlock * kBlock);
    }
    if (carried != 0 && line < maxLines) {
        take(bufferStart, std::string_view(buffer.data(), carried));  // without a line end
    }
    // Lines the index counts but the file no longer holds are not bars.
    while (line < maxLines && maxLines != UINT64_MAX) {
        take(fileSize_, {});
    }
    const uint64_t blocks = (line + kBlock - 1) / kBlock;
    if (line % kBlock != 0) {
        levels_.addBlock(blocks - 1, block);
        blockAnomalies_.at(blocks - 1) = blockFound;
    }
    levels_.finish(blocks);
    handOver(line);
    done_.store(true, std::memory_order_release);
}

}  // namespace zorvane::chart
