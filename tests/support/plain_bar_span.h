// Bars added up one by one, the plain way: what a summary of the same bars
// must come to, and what a stand-in for the chart's data answers with.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bar_source.h"

namespace zorvane::testing {

inline chart::BarSpan PlainBarSpan(const std::vector<chart::Bar>& bars, uint64_t first,
                                   uint64_t last) {
    chart::BarSpan span;
    span.first = first;
    span.last = last;
    for (uint64_t i = first; i < std::min<uint64_t>(last, bars.size()); ++i) {
        const chart::Bar& bar = bars[i];
        if (!bar.valid) {
            continue;
        }
        if (span.validBars++ == 0) {
            span.open = bar.open;
            span.high = bar.high;
            span.low = bar.low;
            span.firstDate = bar.date;
        }
        span.high = std::max(span.high, bar.high);
        span.low = std::min(span.low, bar.low);
        span.close = bar.close;
        span.lastDate = bar.date;
        span.volume += bar.hasVolume ? bar.volume : 0;
    }
    return span;
}

}  // namespace zorvane::testing
