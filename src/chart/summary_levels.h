// The in-memory summary of a file's bars: the finest level holds a bucket
// per block of the line index (kFinestBars bars, whose start the index
// knows), and each coarser level a bucket per four of the level below. A
// span that covers whole blocks is added up from the coarsest buckets that
// fit in it, a few per level; only its ragged ends need the file.
//
// At 60,000,000 lines: 937,500 finest buckets of 36 bytes, and a third as
// many again above them, 45 MB in all.
#pragma once

#include <cstdint>
#include <vector>

#include "chunked_array.h"
#include "conversion_control.h"
#include "span_total.h"

namespace zorvane::chart {

class SummaryLevels {
public:
    static constexpr uint64_t kFinestBars = OutputLineIndex::kStride;
    static constexpr unsigned kLevelBits = 2;  // four buckets of one level make one above

    SummaryLevels() = default;
    explicit SummaryLevels(uint64_t maxBars);

    // The builders' side. Block `index` is summed up; fills in the coarser
    // buckets it completes that start at or after `firstBlock`, where the
    // builder's part of the file starts.
    void addBlock(uint64_t index, const SpanTotal& total, uint64_t firstBlock = 0);
    // Once all parts are done: the buckets across the start of a part at
    // block `partStart`, which neither part could fill in.
    void sumUpAcross(uint64_t partStart, uint64_t blocks);
    // After the last block, the last (partial) one included: fills in the
    // partial buckets that end each coarser level. `blocks` in all.
    void finish(uint64_t blocks);

    // The readers' side: adds blocks [from, to) to `total`. Every one of
    // them must be summed up; `blocks` is how many there are when the
    // summary is finished, UINT64_MAX before.
    void addBlocks(uint64_t from, uint64_t to, uint64_t blocks, SpanTotal& total) const;

    const Bucket& block(uint64_t index) const { return levels_[0].buckets[index]; }

private:
    struct Level {
        ChunkedArray<Bucket> buckets;
    };

    void sumUp(size_t level, uint64_t index, uint64_t belowEnd);

    std::vector<Level> levels_;
};

}  // namespace zorvane::chart
