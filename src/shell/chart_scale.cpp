#include "chart_scale.h"

#include <algorithm>
#include <cmath>

#include "conversion_control.h"

namespace zorvane {

namespace {

constexpr double kCandleLimit = 1 / ChartScale::kNarrowestCandle;
// Scales are compared after arithmetic that may leave them a hair off.
constexpr double kSlack = 1e-9;
// Columns of whole blocks of the line index start where the index knows a
// line start and the summary a bucket: they are summed up from memory
// alone, with no read of the file for their ends.
constexpr double kBlock = double(OutputLineIndex::kStride);

double Whole(double scale, double (*round)(double)) {
    const double step = scale >= kBlock ? kBlock : 1;
    return std::max(1.0, round(scale / step) * step);
}

}  // namespace

void ChartScale::setBars(uint64_t bars) {
    bars_ = bars;
    setBarsPerPixel(barsPerPixel_, Rounding::Nearest);
    setOrigin(origin_);
}

void ChartScale::setWidth(int width) {
    width_ = std::max(1, width);
    setBarsPerPixel(barsPerPixel_, Rounding::Nearest);
    setOrigin(origin_);
}

bool ChartScale::candles() const {
    return barsPerPixel_ <= kCandleLimit + kSlack;
}

uint64_t ChartScale::barsPerColumn() const {
    return candles() ? 1 : uint64_t(std::llround(barsPerPixel_));
}

uint64_t ChartScale::firstShown() const {
    return std::min(bars_, uint64_t(std::max(0.0, std::floor(origin_))));
}

uint64_t ChartScale::endShown() const {
    const double end = std::ceil(origin_ + width_ * barsPerPixel_ - kSlack);
    return std::min(bars_, uint64_t(std::max(0.0, end)));
}

double ChartScale::fitBarsPerPixel() const {
    const double needed = double(bars_) / width_;
    if (needed <= kCandleLimit + kSlack) {
        return std::max(needed, 1 / kWidestCandle);
    }
    // Between candles and one bar a column the bars would be smeared over
    // fractions of pixels: one bar a column leaves some room to the right.
    return Whole(needed - kSlack, std::ceil);
}

void ChartScale::setBarsPerPixel(double barsPerPixel, Rounding rounding) {
    double scale = std::clamp(barsPerPixel, 1 / kWidestCandle, fitBarsPerPixel());
    if (scale > kCandleLimit + kSlack) {
        switch (rounding) {
            case Rounding::Nearest:
                scale = scale < 1 ? (scale * scale < kCandleLimit ? kCandleLimit : 1)
                                  : Whole(scale, std::round);
                break;
            case Rounding::Up:
                scale = Whole(scale - kSlack, std::ceil);
                break;
            case Rounding::Down:
                scale = scale < 1 + kSlack ? kCandleLimit : Whole(scale + kSlack, std::floor);
                break;
        }
        scale = std::min(scale, fitBarsPerPixel());
    }
    barsPerPixel_ = scale;
}

void ChartScale::setOrigin(double origin) {
    double last = std::max(0.0, double(bars_) - width_ * barsPerPixel_);
    if (!candles()) {
        const double column = double(barsPerColumn());
        last = std::ceil(last / column - kSlack) * column;
        origin = std::round(origin / column) * column;
    }
    origin_ = std::clamp(origin, 0.0, last);
}

void ChartScale::fitAll() {
    barsPerPixel_ = fitBarsPerPixel();
    origin_ = 0;
}

bool ChartScale::fitsAll() const {
    return origin_ == 0 && std::abs(barsPerPixel_ - fitBarsPerPixel()) < kSlack;
}

void ChartScale::zoomAt(double x, double factor) {
    const double bar = barAt(x);
    setBarsPerPixel(barsPerPixel_ / factor, factor > 1 ? Rounding::Down : Rounding::Up);
    setOrigin(bar - x * barsPerPixel_);
}

void ChartScale::panFrom(double from, double pixels) {
    setOrigin(from + pixels * barsPerPixel_);
}

void ChartScale::showFirst() {
    setOrigin(0);
}

void ChartScale::showLast() {
    setOrigin(double(bars_));
}

void ChartScale::centreOn(uint64_t bar, double pixelsPerBar) {
    if (barsPerPixel_ > 1 / pixelsPerBar) {
        setBarsPerPixel(1 / pixelsPerBar, Rounding::Down);
    }
    setOrigin(double(bar) + 0.5 - width_ * barsPerPixel_ / 2);
}

}  // namespace zorvane
