// A converted output file as the chart sees it. build() reads it once, on
// a worker thread, while the window reads whatever is ready: the line index
// (when none was given), the summary levels and the quotes check. Bars
// themselves are not kept: a view close enough to draw each one reads them
// again from the file, a block of the line index at a time.
//
// Memory at 60,000,000 lines: the line index 7.5 MB (the results view's,
// shared, when it shows the file), the summary 45 MB, the check a byte per
// block (1 MB), the readers' cache of blocks 8 MB, and the read buffer.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "bar_source.h"
#include "block_cache.h"
#include "chunked_array.h"
#include "conversion_control.h"
#include "line_block_reader.h"
#include "quotes_check.h"
#include "summary_levels.h"

namespace zorvane::chart {

class BarFile final : public BarSource {
public:
    // Opens the output file for reading; throws IoError naming it. `index`
    // is the converter's line index of the file when the caller has one
    // (the results view's, see conversion_control.h); null = made by build().
    explicit BarFile(const std::string& path, SharedLineIndex index = nullptr);
    ~BarFile() override;
    BarFile(const BarFile&) = delete;
    BarFile& operator=(const BarFile&) = delete;

    // Reads the file once: the line index (when none was given), the
    // summary levels and the check. Runs on a worker thread while the
    // window reads what is ready; returns early when `stop` is requested.
    // Called once.
    void build(const StopFlag& stop);
    // Whether build() went through to the end of the file.
    bool built() const { return done_.load(std::memory_order_acquire); }

    uint64_t barCount() const override;
    uint64_t barsReady() const override { return ready_.load(std::memory_order_acquire); }
    void readBars(uint64_t first, uint64_t count, std::vector<Bar>& out) override;
    // `columns` spans, one per column, each `ceil((last - first) / columns)`
    // bars wide; those past `last` are empty (first == last).
    void summarize(uint64_t first, uint64_t last, int columns, std::vector<BarSpan>& out) override;
    uint64_t anomalyCount(Anomaly kind) const override;
    uint64_t nextAnomaly(Anomaly kind, uint64_t from) const override;
    uint32_t firstDate() const override { return firstDate_.load(std::memory_order_relaxed); }
    uint32_t lastDate() const override { return lastDate_.load(std::memory_order_relaxed); }
    bool hasVolume() const override { return hasVolume_.load(std::memory_order_relaxed); }

private:
    struct Tally;
    struct Split;

    // Builds the lines from `firstLine`, which starts at `startByte`, up to
    // `lineLimit` or the end of the file, or the start of the second part
    // once `split` says where it is. The first part hands over what it has
    // as it goes. Lines an index counts but the file no longer holds are
    // made up as lines that are not bars, up to `padTo`.
    void buildPart(Tally& tally, uint64_t startByte, uint64_t firstLine, uint64_t lineLimit,
                   Split* split, bool first, const StopFlag& stop);
    // Finds where the second part starts, if it can start after what the
    // first part has claimed, and builds it.
    void buildSecondPart(Tally& tally, Split& split, uint64_t lineLimit, const StopFlag& stop);
    // Where the second part could start: a line that starts a large bucket,
    // about half-way through the file. False when there is none.
    bool findSplit(uint64_t& byte, uint64_t& line, const StopFlag& stop) const;
    // Hands over what the first part has done so far.
    void handOver(const Tally& tally, uint64_t ready);

    // Where block `block` starts and how far a read of it may go; only for
    // a block whose first line is counted.
    uint64_t blockStart(uint64_t block) const;
    uint64_t blockEnd(uint64_t block) const;
    // The bars of one block, read on the readers' side: as they are, and at
    // the summary's precision through the cache.
    const std::vector<Bar>& blockBars(uint64_t block) const;
    const std::vector<SummaryBar>& summaryBars(uint64_t block) const;
    // Adds bars [from, to) of the file, which lie in one block.
    void addFromFile(uint64_t from, uint64_t to, SpanTotal& total) const;
    void addSpan(uint64_t from, uint64_t to, uint64_t ready, bool done, SpanTotal& total) const;
    // The date of the last valid bar before block `block`; 0 if none.
    uint32_t lastDateBefore(uint64_t block) const;

    std::string path_;
    uint64_t fileSize_ = 0;  // before fd_, whose opening sets it
    int fd_ = -1;

    // The index as given, or as build() makes it.
    bool indexGiven_ = false;
    SharedLineIndex given_;
    ChunkedArray<uint64_t> builtStarts_;
    std::atomic<uint64_t> linesFound_{0};

    // Handed over to readers through ready_ (release by the builder, acquire
    // by readers): every block below it is summed up and checked.
    std::atomic<uint64_t> ready_{0};
    std::atomic<bool> done_{false};
    bool buildStarted_ = false;
    SummaryLevels levels_;
    ChunkedArray<AnomalySet> blockAnomalies_;
    std::atomic<uint64_t> anomalyCounts_[kAnomalyCount] = {};
    std::atomic<uint32_t> firstDate_{0};
    std::atomic<uint32_t> lastDate_{0};
    std::atomic<bool> hasVolume_{false};

    // The readers' side.
    mutable LineBlockReader reader_;
    mutable std::vector<Bar> blockBars_;
    mutable BlockCache cache_;
};

}  // namespace zorvane::chart
