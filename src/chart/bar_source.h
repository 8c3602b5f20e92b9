// What the chart window sees of a converted file: bars on a date axis with
// one slot per line, summaries of any range at any zoom, and the quotes
// check. The window codes against this and fakes it in its tests; BarFile
// is the real one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorvane::chart {

// One output line read as a bar. `valid` is false for a line that is not
// TICKER,D,YYYYMMDD,open,high,low,close[,volume...] with numbers: it keeps
// its slot on the date axis but is never drawn.
struct Bar {
    uint32_t date = 0;  // YYYYMMDD
    double open = 0, high = 0, low = 0, close = 0;
    double volume = 0;
    bool hasVolume = false;
    bool valid = false;
};

// Bars first..last-1 taken together: open of the first valid bar, highest
// high, lowest low, close of the last valid bar, summed volume. `validBars`
// 0 means nothing to draw.
struct BarSpan {
    uint64_t first = 0, last = 0;
    uint32_t firstDate = 0, lastDate = 0;
    double open = 0, high = 0, low = 0, close = 0;
    double volume = 0;
    uint64_t validBars = 0;
};

// What the quotes check counts.
enum class Anomaly {
    NotABar,         // a line that is not TICKER,D,YYYYMMDD,o,h,l,c[,v...] with numbers
    DateOutOfOrder,  // date earlier than the bar before
    RepeatedDate,    // date equal to the bar before
    HighBelowLow,
    OpenCloseOutsideRange,  // open or close above high or below low
    NotPositive,            // any price at or below zero
    Gap,                    // more than 7 calendar days after the bar before
};
inline constexpr int kAnomalyCount = 7;

// A converted file as the chart sees it. Thread-safe for one builder thread
// and readers on the window's thread.
class BarSource {
public:
    virtual ~BarSource() = default;

    // Lines in the file: the date axis has one slot per line.
    virtual uint64_t barCount() const = 0;
    // How many bars from the start are summarized and checked so far; equals
    // barCount() when the build is done. Grows while a build runs.
    virtual uint64_t barsReady() const = 0;

    // Bars first..first+count-1 read from the file (through the line index),
    // for a view zoomed in far enough to draw each bar. count is small (at
    // most a few thousand).
    virtual void readBars(uint64_t first, uint64_t count, std::vector<Bar>& out) = 0;

    // Bars [first, last) cut into `columns` equal consecutive slices (the
    // last may be shorter), each summarized exactly: never a sample that
    // hides an extreme. Only bars below barsReady() count. Fast at any zoom
    // (well under 1 ms for 2,000 columns): it uses the in-memory summary
    // levels, and the file only for the ragged ends of each slice.
    virtual void summarize(uint64_t first, uint64_t last, int columns,
                           std::vector<BarSpan>& out) = 0;

    // The quotes check so far (over barsReady() bars).
    virtual uint64_t anomalyCount(Anomaly kind) const = 0;
    // The first bar at or after `from` with this anomaly, wrapping around to
    // the start; UINT64_MAX when there is none.
    virtual uint64_t nextAnomaly(Anomaly kind, uint64_t from) const = 0;
    // First and last valid dates; 0 when there are none.
    virtual uint32_t firstDate() const = 0;
    virtual uint32_t lastDate() const = 0;
    virtual bool hasVolume() const = 0;  // whether any valid bar has a volume
};

}  // namespace zorvane::chart
