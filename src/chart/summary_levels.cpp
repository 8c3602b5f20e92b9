#include "summary_levels.h"

#include <algorithm>

namespace zorvane::chart {

SummaryLevels::SummaryLevels(uint64_t maxBars) {
    uint64_t buckets = (maxBars + kFinestBars - 1) / kFinestBars;
    do {
        levels_.push_back({ChunkedArray<Bucket>(buckets)});
        buckets = (buckets + 3) >> kLevelBits;
    } while (buckets > 1);
}

void SummaryLevels::sumUp(size_t level, uint64_t index, uint64_t belowEnd) {
    const Level& below = levels_[level - 1];
    SpanTotal total;
    const uint64_t from = index << kLevelBits;
    const uint64_t to = std::min(from + (uint64_t(1) << kLevelBits), belowEnd);
    for (uint64_t i = from; i < to; ++i) {
        total.add(below.buckets[i]);
    }
    levels_[level].buckets.at(index) = total.bucket();
}

void SummaryLevels::addBlock(uint64_t index, const SpanTotal& total, uint64_t firstBlock) {
    levels_[0].buckets.at(index) = total.bucket();
    uint64_t end = index + 1;
    for (size_t level = 1; level < levels_.size() && end % 4 == 0; ++level) {
        end >>= kLevelBits;
        if (((end - 1) << (kLevelBits * level)) < firstBlock) {
            break;  // this bucket and those above it start in another part
        }
        sumUp(level, end - 1, end << kLevelBits);
    }
}

void SummaryLevels::sumUpAcross(uint64_t partStart, uint64_t blocks) {
    for (size_t level = 1; level < levels_.size(); ++level) {
        const unsigned bits = kLevelBits * unsigned(level);
        const uint64_t index = partStart >> bits;
        const bool across = (index << bits) != partStart;
        if (across && ((index + 1) << bits) <= blocks) {
            sumUp(level, index, ((index + 1) << bits) >> (bits - kLevelBits));
        }
    }
}

void SummaryLevels::finish(uint64_t blocks) {
    // A level's last bucket was filled in as blocks came only if it ends on
    // a whole number of its blocks.
    uint64_t below = blocks;
    for (size_t level = 1; level < levels_.size(); ++level) {
        const uint64_t count = (below + 3) >> kLevelBits;
        const uint64_t blocksPerBucket = uint64_t(1) << (kLevelBits * level);
        if (blocks % blocksPerBucket != 0) {
            sumUp(level, count - 1, below);
        }
        below = count;
    }
}

void SummaryLevels::addBlocks(uint64_t from, uint64_t to, uint64_t blocks, SpanTotal& total) const {
    while (from < to) {
        // The coarsest bucket that starts here and ends within the span; a
        // bucket cut short by the end of the file ends there.
        size_t level = 0;
        while (level + 1 < levels_.size()) {
            const unsigned bits = kLevelBits * unsigned(level + 1);
            if ((from & ((uint64_t(1) << bits) - 1)) != 0 ||
                std::min(from + (uint64_t(1) << bits), blocks) > to) {
                break;
            }
            ++level;
        }
        const unsigned bits = kLevelBits * unsigned(level);
        total.add(levels_[level].buckets[from >> bits]);
        from = std::min(from + (uint64_t(1) << bits), to);
    }
}

}  // namespace zorvane::chart
