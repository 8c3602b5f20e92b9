// Bars, or buckets of them, added up in file order into what a span shows:
// the open of the first valid bar, the highest high, the lowest low, the
// close of the last valid bar, the summed volume, the first and last dates.
#pragma once

#include <algorithm>
#include <cstdint>

#include "bar_source.h"
#include "block_cache.h"

namespace zorvane::chart {

// A bucket of bars as the summary keeps it, in 36 bytes: one cache line
// to fetch at most when a span adds it up. Prices are floats: they hold
// seven significant digits, more than a chart can show, at half the room.
// The volume, a sum that grows with the bucket, is a double.
struct __attribute__((packed, aligned(4))) Bucket {
    double volume;
    float open, high, low, close;
    uint32_t firstDate, lastDate;
    uint32_t validBars;
};
static_assert(sizeof(Bucket) == 36);

class SpanTotal {
public:
    void add(const Bar& bar) {
        if (bar.valid) {
            addValid(bar.open, bar.high, bar.low, bar.close, bar.date, bar.date, 1);
            volume_ += bar.hasVolume ? bar.volume : 0;
        }
    }

    void add(const SummaryBar& bar) {
        if (bar.valid) {
            addValid(bar.open, bar.high, bar.low, bar.close, bar.date, bar.date, 1);
            volume_ += bar.volume;
        }
    }

    void add(const Bucket& bucket) {
        if (bucket.validBars != 0) {
            addValid(bucket.open, bucket.high, bucket.low, bucket.close, bucket.firstDate,
                     bucket.lastDate, bucket.validBars);
            volume_ += bucket.volume;
        }
    }

    uint64_t validBars() const { return validBars_; }
    double volume() const { return volume_; }

    Bucket bucket() const {
        return {volume_,       float(open_), float(high_), float(low_),
                float(close_), firstDate_,   lastDate_,    uint32_t(validBars_)};
    }

    void fill(BarSpan& span) const {
        span.open = open_;
        span.high = high_;
        span.low = low_;
        span.close = close_;
        span.volume = volume_;
        span.firstDate = firstDate_;
        span.lastDate = lastDate_;
        span.validBars = validBars_;
    }

private:
    void addValid(double open, double high, double low, double close, uint32_t firstDate,
                  uint32_t lastDate, uint64_t validBars) {
        if (validBars_ == 0) {
            open_ = open;
            high_ = high;
            low_ = low;
            firstDate_ = firstDate;
        } else {
            high_ = std::max(high_, high);
            low_ = std::min(low_, low);
        }
        close_ = close;
        lastDate_ = lastDate;
        validBars_ += validBars;
    }

    double open_ = 0, high_ = 0, low_ = 0, close_ = 0, volume_ = 0;
    uint32_t firstDate_ = 0, lastDate_ = 0;
    uint64_t validBars_ = 0;
};

}  // namespace zorvane::chart
