// Which stretch of the date axis the chart shows across its pixel columns,
// and how zooming and panning move it. A bar is drawn as a candle when it
// is at least three pixels wide; narrower than that, every pixel column
// stands for a whole number of bars, so that a column's summary is exact
// and the same columns come back after a pan; from a block of the line
// index on, a whole number of blocks, so that it is summed from memory.
#pragma once

#include <cstdint>

namespace zorvane {

class ChartScale {
public:
    static constexpr double kWidestCandle = 64;    // pixels per bar
    static constexpr double kNarrowestCandle = 3;  // pixels per bar

    // The axis has `bars` slots over `width` pixel columns.
    void setBars(uint64_t bars);
    void setWidth(int width);

    uint64_t bars() const { return bars_; }
    int width() const { return width_; }
    double barsPerPixel() const { return barsPerPixel_; }
    double pixelsPerBar() const { return 1 / barsPerPixel_; }
    bool candles() const;
    // Without candles: how many bars each pixel column stands for.
    uint64_t barsPerColumn() const;
    // The bar position at the left edge of the columns; a whole number of
    // columns from the first bar when there are no candles.
    double origin() const { return origin_; }

    // The bar drawn at column `x`, and the column of a bar's middle.
    double barAt(double x) const { return origin_ + x * barsPerPixel_; }
    double xOf(double bar) const { return (bar - origin_) / barsPerPixel_; }
    // The bars at least partly in sight: [firstShown, endShown).
    uint64_t firstShown() const;
    uint64_t endShown() const;

    // Every bar in sight, as wide as they fit.
    void fitAll();
    bool fitsAll() const;
    // Zooms in (factor > 1) or out around column `x`, which keeps its bar
    // as near as the columns allow.
    void zoomAt(double x, double factor);
    // Moves the view `pixels` columns later on the axis (earlier when
    // negative), from where it was at `from`.
    void panFrom(double from, double pixels);
    void showFirst();
    void showLast();
    // `bar` in the middle, at least as wide as `pixelsPerBar`.
    void centreOn(uint64_t bar, double pixelsPerBar);

private:
    enum class Rounding { Nearest, Up, Down };
    double fitBarsPerPixel() const;
    void setBarsPerPixel(double barsPerPixel, Rounding rounding);
    void setOrigin(double origin);

    uint64_t bars_ = 0;
    int width_ = 1;
    double barsPerPixel_ = 1 / 8.0;
    double origin_ = 0;
};

}  // namespace zorvane
