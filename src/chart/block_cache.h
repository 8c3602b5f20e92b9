// The bars of blocks read lately for summaries, on the readers' side. A
// view drawn again (a crosshair moved, a window resized) reads the file for
// none of its column boundaries; one moved by whole columns only for the
// few that are new. Eight ways per set on a hash of the block number: the
// blocks of a view's column boundaries, evenly spaced, fit however they
// fall, and a sweep over more blocks than it holds still keeps most of
// them. Bars are kept at the summary's precision, 32 bytes each: at most
// 4,096 blocks, 8 MB.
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
    static constexpr unsigned kSetBits = 9;
    static constexpr size_t kWays = 8;

    BlockCache() : ways_(kWays << kSetBits) {}

    // The bars of `block` as it was read with `lines` lines, or null.
    const std::vector<SummaryBar>* find(uint64_t block, uint64_t lines) {
        const size_t set = setOf(block);
        for (size_t way = set; way < set + kWays; ++way) {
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
        Way* oldest = &ways_[set];
        for (size_t way = set + 1; way < set + kWays; ++way) {
            oldest = ways_[way].lastUse < oldest->lastUse ? &ways_[way] : oldest;
        }
        Way& way = *oldest;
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

    // A full mix of the bits, so that evenly spaced blocks spread evenly.
    static size_t setOf(uint64_t block) {
        block = (block ^ (block >> 30)) * 0xbf58476d1ce4e5b9;
        block = (block ^ (block >> 27)) * 0x94d049bb133111eb;
        return size_t((block ^ (block >> 31)) >> (64 - kSetBits)) * kWays;
    }

    std::vector<Way> ways_;
    uint64_t uses_ = 0;
};

}  // namespace zorvane::chart
