/*
 * Answers the chart's questions about a converted file while build() may still be running on
 * another thread. Lines are grouped in blocks, and one block number finds the line's start in the
 * index, the block's summary and its anomaly marks. Wide spans are added up from the summary
 * levels, and only their ragged ends are read from the file. Readers take the counts from atomics
 * and must not look at summaries or marks past the ready count. The read buffer and cache change
 * even in const methods, so the reading side belongs to one thread.
 */
#include "bar_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "bar_line.h"
#include "io_error.h"
#include "path_walk.h"

namespace zorvane::chart {

namespace {

constexpr uint64_t kBlock = SummaryLevels::kFinestBars;

// The file, of any path length, and its size.
int OpenForReading(const std::string& path, uint64_t& size) {
    // Not blocking: a FIFO in place of the file is refused below, not waited on.
    const int fd = OpenPath(AT_FDCWD, path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        ThrowIoErrorAbout(path);
    }
    struct stat status {};
    // Kept in a variable because close() may change errno. Anything but a regular file is refused
    // as EACCES.
    const int error = ::fstat(fd, &status) != 0 ? errno : !S_ISREG(status.st_mode) ? EACCES : 0;
    if (error != 0) {
        ::close(fd);
        ThrowIoErrorAbout(path, error);
    }
    size = uint64_t(status.st_size);
    return fd;
}

}  // namespace

BarFile::BarFile(const std::string& path, SharedLineIndex index)
    : path_(path), fd_(OpenForReading(path, fileSize_)), reader_(fd_) {
    // An index that does not fit its own line count is no index of this
    // kind of file: the lines are found as build() reads them.
    indexGiven_ = index != nullptr && index->fitsItsLines();
    uint64_t maxLines = 0;
    if (indexGiven_) {
        given_ = std::move(index);
        // The size the index was made for bounds the reads, so bytes added to the file later are
        // left out.
        fileSize_ = given_->size;
        maxLines = given_->lineCount;
    } else {
        // An upper bound, as the true count is not known yet: 10 bytes hold at most 5 empty lines
        // and a last one without an ending, so 6.
        maxLines = fileSize_ / 2 + 1;  // every line but the last ends in CR LF
        builtStarts_ = ChunkedArray<uint64_t>(maxLines / kBlock + 1);
    }
    levels_ = SummaryLevels(maxLines);
    blockAnomalies_ = ChunkedArray<AnomalySet>(maxLines / kBlock + 1);
}

BarFile::~BarFile() {
    ::close(fd_);
}

uint64_t BarFile::barCount() const {
    // Without a given index the count grows during build(). The acquire lets a reader use the
    // block starts stored before the count was raised, provided the builder raises it with
    // release.
    return indexGiven_ ? given_->lineCount : linesFound_.load(std::memory_order_acquire);
}

uint64_t BarFile::blockStart(uint64_t block) const {
    return indexGiven_ ? given_->starts[block] : builtStarts_[block];
}

uint64_t BarFile::blockEnd(uint64_t block) const {
    if (indexGiven_) {
        return block + 1 < given_->starts.size() ? given_->starts[block + 1] : fileSize_;
    }
    // The next block's start may be read only once its first line is counted. Until then the read
    // may go to the end of the file, and the line limit in blockBars stops it.
    return (block + 1) * kBlock < linesFound_.load(std::memory_order_acquire)
               ? builtStarts_[block + 1]
               : fileSize_;
}

const std::vector<Bar>& BarFile::blockBars(uint64_t block) const {
    // `block` must start below barCount(), or the subtraction wraps. The returned vector is
    // reused, so the next call overwrites it.
    const uint64_t lines = std::min(kBlock, barCount() - block * kBlock);
    blockBars_.clear();
    for (const std::string_view line : reader_.read(blockStart(block), blockEnd(block), lines)) {
        blockBars_.push_back(ParseBarLine(line));
    }
    // Lines the file no longer holds are not bars.
    blockBars_.resize(size_t(lines));
    return blockBars_;
}

const std::vector<SummaryBar>& BarFile::summaryBars(uint64_t block) const {
    const uint64_t lines = std::min(kBlock, barCount() - block * kBlock);
    // The line count goes along with the block number because the last block can gain lines while
    // the file is being built.
    if (const std::vector<SummaryBar>* cached = cache_.find(block, lines)) {
        return *cached;
    }
    std::vector<SummaryBar>& bars = cache_.fill(block);
    for (const Bar& bar : blockBars(block)) {
        // Narrowed to float so that bars read from the file have the summary's precision.
        bars.push_back({float(bar.open), float(bar.high), float(bar.low), float(bar.close),
                        bar.hasVolume ? bar.volume : 0, bar.date, bar.valid});
    }
    return bars;
}

void BarFile::readBars(uint64_t first, uint64_t count, std::vector<Bar>& out) {
    out.clear();
    // Limits `count` so that `first + count` cannot wrap: a count of UINT64_MAX means up to the
    // last bar. The limit is barCount(), not barsReady(), as reading bars needs no summary.
    const uint64_t end = std::min(barCount(), first + std::min(count, UINT64_MAX - first));
    for (uint64_t at = first; at < end;) {
        const std::vector<Bar>& bars = blockBars(at / kBlock);
        const uint64_t blockFirst = at / kBlock * kBlock;
        // Stops at the block's end: 5 bars from kBlock - 2 are 2 from this block and 3 from the
        // next.
        const uint64_t until = std::min(end, blockFirst + bars.size());
        out.insert(out.end(), bars.begin() + ptrdiff_t(at - blockFirst),
                   bars.begin() + ptrdiff_t(until - blockFirst));
        at = until;
    }
}

void BarFile::addFromFile(uint64_t from, uint64_t to, SpanTotal& total) const {
    const std::vector<SummaryBar>& bars = summaryBars(from / kBlock);
    const uint64_t blockFirst = from / kBlock * kBlock;
    for (uint64_t at = from; at < to; ++at) {
        total.add(bars[at - blockFirst]);
    }
}

void BarFile::addSpan(uint64_t from, uint64_t to, uint64_t ready, bool done,
                      SpanTotal& total) const {
    to = std::min(to, ready);
    if (from >= to) {
        return;
    }
    // Whole blocks from the summary: those from the first block boundary
    // on, up to the last one, or to the end of a finished file.
    const uint64_t wholeFrom = (from + kBlock - 1) / kBlock;
    // The last block of a finished file counts as whole even when it is short. For bars kBlock / 2
    // to 3 * kBlock + 5, blocks 1 and 2 come from the summary and both ends from the file; if the
    // finished file ends there, block 3 comes from the summary too.
    const uint64_t wholeTo = done && to == ready ? (to + kBlock - 1) / kBlock : to / kBlock;
    // No whole block inside, yet the span may still cross a boundary, so it is read in pieces of
    // one block each.
    if (wholeFrom >= wholeTo) {
        for (uint64_t at = from; at < to;) {
            const uint64_t until = std::min(to, (at / kBlock + 1) * kBlock);
            addFromFile(at, until, total);
            at = until;
        }
        return;
    }
    if (from < wholeFrom * kBlock) {
        addFromFile(from, wholeFrom * kBlock, total);
    }
    levels_.addBlocks(wholeFrom, wholeTo, done ? (ready + kBlock - 1) / kBlock : UINT64_MAX, total);
    if (wholeTo * kBlock < to) {
        addFromFile(wholeTo * kBlock, to, total);
    }
}

void BarFile::summarize(uint64_t first, uint64_t last, int columns, std::vector<BarSpan>& out) {
    out.clear();
    if (columns <= 0) {
        return;
    }
    // Finished first: a finished build's ready_ is final.
    const bool done = done_.load(std::memory_order_acquire);
    // Read the other way round, an old count could meet a finished flag, and addSpan would take a
    // block in mid-file for the short last one.
    const uint64_t ready = barsReady();
    last = std::max(first, last);
    // Rounded up so the columns reach `last`: 10 bars in 4 columns give a width of 3 and spans of
    // 3, 3, 3 and 1. In 6 columns the width is 2 and the sixth span is empty.
    const uint64_t width = (last - first + uint64_t(columns) - 1) / uint64_t(columns);
    out.resize(size_t(columns));
    for (size_t column = 0; column < out.size(); ++column) {
        BarSpan& span = out[column];
        span.first = std::min(last, first + width * column);
        span.last = std::min(last, span.first + width);
        SpanTotal total;
        addSpan(span.first, span.last, ready, done, total);
        total.fill(span);
    }
}

uint64_t BarFile::anomalyCount(Anomaly kind) const {
    return anomalyCounts_[int(kind)].load(std::memory_order_relaxed);
}

uint32_t BarFile::lastDateBefore(uint64_t block) const {
    // Steps back over blocks without a valid bar, which have no date to give.
    for (; block > 0; --block) {
        const Bucket& before = levels_.block(block - 1);
        if (before.validBars != 0) {
            return before.lastDate;
        }
    }
    return 0;
}

// Searches from `from` to the last ready bar, then from 0 up to `from`: with 200 ready and `from`
// 70, bars 70 to 199, then 0 to 69. `from` itself is included, so a caller moving on passes the
// bar after the last hit. UINT64_MAX means none.
uint64_t BarFile::nextAnomaly(Anomaly kind, uint64_t from) const {
    const uint64_t ready = barsReady();
    if (from >= ready) {
        from = 0;
    }
    const AnomalySet wanted = AnomalyBit(kind);
    // Blocks are marked with what they hold; a marked one is read and
    // checked again to find the bar.
    const auto search = [&](uint64_t begin, uint64_t end) -> uint64_t {
        for (uint64_t block = begin / kBlock; block * kBlock < end; ++block) {
            if ((blockAnomalies_[block] & wanted) == 0) {
                continue;
            }
            const std::vector<Bar>& bars = blockBars(block);
            // Starts with the date before the block, so its first bars are checked against what
            // precedes them.
            QuotesCheck check(lastDateBefore(block));
            for (size_t i = 0; i < bars.size(); ++i) {
                const uint64_t bar = block * kBlock + i;
                // next() comes first in the condition so that bars before `begin` also pass
                // through the check, which carries over from bar to bar.
                if ((check.next(bars[i]) & wanted) != 0 && bar >= begin && bar < end) {
                    return bar;
                }
            }
        }
        return UINT64_MAX;
    };
    const uint64_t after = search(from, ready);
    return after != UINT64_MAX ? after : search(0, from);
}

}  // namespace zorvane::chart
