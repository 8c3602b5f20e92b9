// The bars of blocks read lately for summaries, on the readers' side. A
// view drawn again (a crosshair moved, a window resized) reads the file for
// none of its column boundaries; one moved by whole columns only for the
// few that are new. Two ways per set on a hash of the block number: a sweep
// over more blocks than it holds still keeps most of them. Bars are kept at
// the summary's precision, 32 bytes each: at most 4,096 blocks, 8 MB.
#pragma once

#include <cstdint>
#include <vector>

#include "bar_source.h"

namespace zorvane::chart {

struct SummaryBar {
    float open, high, low, close;
    double volume;  // 0 without one
    uint32_t date;
    bool valid;
};

class BlockCache {
public:
    static constexpr unsigned kSetBits = 11;

    BlockCache() : ways_(size_t(2) << kSetBits) {}

    // The bars of `block` as it was read with `lines` lines, or null.
    const std::vector<SummaryBar>* find(uint64_t block, uint64_t lines) {
        const size_t set = setOf(block);
        for (size_t way = set; way < set + 2; ++way) {
            if (ways_[way].block == block && ways_[way].bars.size() == lines) {
                ways_[way].lastUse = ++uses_;
                return &ways_[way].bars;
            }
        }
        return nullptr;
    }

    // The way for `block`, emptied, to be filled with its bars: the one of
    // its set used least lately.
    std::vector<SummaryBar>& fill(uint64_t block) {
        const size_t set = setOf(block);
        Way& way = ways_[set].lastUse <= ways_[set + 1].lastUse ? ways_[set] : ways_[set + 1];
        way.block = block;
        way.lastUse = ++uses_;
        way.bars.clear();
        return way.bars;
    }

private:
    struct Way {
        uint64_t block = UINT64_MAX;
        uint64_t lastUse = 0;
        std::vector<SummaryBar> bars;
    };

    static size_t setOf(uint64_t block) {
        return size_t((block * 0x9e3779b97f4a7c15) >> (64 - kSetBits)) * 2;
    }

    std::vector<Way> ways_;
    uint64_t uses_ = 0;
};

}  // namespace zorvane::chart
