/*
 * Draws a pannable, zoomable price chart and tells what lies under the mouse. Input handlers
 * change the scale or the mouse position, then recompute the readout and ask for a repaint.
 * Painting and readout both take their bars from shown(), which reads the source again only when
 * the scale or the number of ready bars has changed. From there the work splits in two: single
 * bars as candles, or one summary per pixel column. While following_ holds, each new layout fits
 * all bars again; a move by the user ends that.
 */
#include "chart_view.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "chart_canvas.h"
#include "chart_text.h"
#include "chart_ticks.h"

namespace zorvane {

namespace {

constexpr int kMargin = 4;
constexpr int kPaneGap = 6;
constexpr double kWheelStep = 1.25;  // zoom of one notch of the wheel
constexpr int kWheelNotch = 120;     // a notch in a wheel event's eighths of a degree
constexpr double kMarkedWidth = 12;  // pixels per bar when a bar is shown
constexpr int kPanSteps = 10;        // Left and Right move a tenth of the view
const QColor kGridColour{0xe4, 0xe4, 0xe4};
const QColor kAxisColour{0x55, 0x55, 0x55};
const QColor kCrosshairColour{0x80, 0x80, 0x80};
// Partly transparent, so that the grid painted before it still shows.
const QColor kMarkColour{0xff, 0xd5, 0x4f, 150};

// An unchanged price counts as rising, which paintCandles matches when it decides which bodies are
// hollow.
QColor Direction(double open, double close) {
    return close >= open ? kRisingColour : kFallingColour;
}

// The colour at 43% over the chart's background, opaque.
QColor Faded(const QColor& colour) {
    // The weights add up to 255, so white stays white. The falling colour's red, 213 over 255,
    // becomes 60405 / 255 = 236.
    const auto mix = [](int ink, int paper) { return (ink * 110 + paper * 145) / 255; };
    return QColor(mix(colour.red(), kChartBackground.red()),
                  mix(colour.green(), kChartBackground.green()),
                  mix(colour.blue(), kChartBackground.blue()));
}

// Both ends are included and may come in either order; equal ends still leave one pixel, so a bar
// whose high equals its low stays visible.
void Stroke(ChartCanvas& canvas, int x, int top, int bottom, const QColor& colour) {
    canvas.fill(QRect(x, std::min(top, bottom), 1, std::abs(bottom - top) + 1), colour);
}

// An odd width, so that the wick stands in the middle, and at least three
// pixels, so that a hollow body shows its inside.
int BodyWidth(double pixelsPerBar) {
    // Below four pixels a bar fills its cell; from there about a quarter is left as a gap. 8
    // pixels lose 2 and the even 6 becomes 5; 12 lose 3 and stay at 9. The small addend keeps
    // 7.9999999999 from counting as 7.
    const int cell = int(std::floor(pixelsPerBar + 1e-9));
    int width = cell < 4 ? cell : cell - std::max(1, int(std::lround(pixelsPerBar / 4)));
    if (width % 2 == 0) {
        --width;
    }
    return std::max(3, width);
}

}  // namespace

ChartView::ChartView(QWidget* parent) : QWidget(parent) {
    // Without tracking Qt reports moves only while a button is held, and the crosshair would not
    // follow the mouse.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt then does not clear the widget before a paint, so paintEvent must cover the whole of it,
    // as its first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(240, 160);
    layoutAreas();
}

// Accepts null, which leaves a chart without bars. The mark goes because it is an index into the
// old source. The cached bars must go too: shown() compares only scale and counts, so a new source
// with equal counts would otherwise be drawn with the old one's prices.
void ChartView::setSource(chart::BarSource* source) {
    source_ = source;
    marked_.reset();
    following_ = true;
    shown_ = {};
    refresh();
}

// The order matters: the scale learns the number of bars before layoutAreas() may fit them, and
// ready_ is set before the readout asks shown() for bars.
void ChartView::refresh() {
    scale_.setBars(source_ != nullptr ? source_->barCount() : 0);
    ready_ = source_ != nullptr ? source_->barsReady() : 0;
    layoutAreas();
    updateReadout();
    update();
}

// Also takes up following again, so a file still being read keeps fitting as it grows.
void ChartView::fitAll() {
    following_ = true;
    scale_.fitAll();
    updateReadout();
    update();
}

// Following ends first, or the next refresh or resize would fit all bars and lose the one just
// centred.
void ChartView::showBar(uint64_t bar) {
    moved();
    marked_ = bar;
    scale_.centreOn(bar, kMarkedWidth);
    updateReadout();
    update();
}

void ChartView::moved() {
    following_ = false;
}

// Splits the widget into panes, from the font's size and from whether there are volumes. A plot
// 400 pixels high with volumes gives 100 to them, 6 to the gap and 294 to prices. Called on each
// refresh and resize, so the volume pane can come and go with the source's answer.
void ChartView::layoutAreas() {
    const QFontMetrics metrics = fontMetrics();
    const int axisWidth = metrics.horizontalAdvance(QStringLiteral("0000000.00")) + 2 * kMargin;
    const int dateHeight = metrics.height() + 2 * kMargin;
    const QRect plot(kMargin, kMargin, std::max(1, width() - axisWidth - kMargin),
                     std::max(2, height() - dateHeight - kMargin));
    const bool volume = source_ != nullptr && source_->hasVolume();
    if (volume) {
        const int volumeHeight = plot.height() / 4;
        priceArea_ =
            QRect(plot.left(), plot.top(), plot.width(), plot.height() - volumeHeight - kPaneGap);
        volumeArea_ =
            QRect(plot.left(), priceArea_.bottom() + 1 + kPaneGap, plot.width(), volumeHeight);
    } else {
        priceArea_ = plot;
        // An empty rectangle is the sign for no volumes that the painting methods test.
        volumeArea_ = QRect();
    }
    dateArea_ = QRect(plot.left(), plot.bottom() + 1, plot.width(), dateHeight);
    scale_.setWidth(plot.width());
    // Only after the width is set, so that the fit is made for the new plot.
    if (following_) {
        scale_.fitAll();
    }
}

// Returns the bars in sight from shown_, rebuilt when origin, zoom, width, ready count or bar
// count differ from those it was read at. The reference points at the cache itself: it stays good
// through a paint because nothing there changes these values, but must not be kept across a change
// of scale or a refresh.
const ChartView::Shown& ChartView::shown() const {
    const uint64_t ready = ready_;
    if (shown_.origin == scale_.origin() && shown_.barsPerPixel == scale_.barsPerPixel() &&
        shown_.width == scale_.width() && shown_.ready == ready && shown_.bars == scale_.bars()) {
        return shown_;
    }
    Shown shown;
    shown.origin = scale_.origin();
    shown.barsPerPixel = scale_.barsPerPixel();
    shown.width = scale_.width();
    shown.ready = ready;
    shown.bars = scale_.bars();
    double low = INFINITY;
    double high = -INFINITY;
    const auto include = [&](double barLow, double barHigh, double volume) {
        // Both ends go into both comparisons, so a bar whose high is below its low still fits the
        // pane.
        low = std::min({low, barLow, barHigh});
        high = std::max({high, barLow, barHigh});
        shown.mostVolume = std::max(shown.mostVolume, volume);
        shown.any = true;
    };
    if (source_ != nullptr && scale_.candles()) {
        shown.firstBar = scale_.firstShown();
        // Bars not yet ready are left out; the end may then lie before firstBar, and nothing is
        // read.
        const uint64_t end = std::min(scale_.endShown(), ready);
        if (end > shown.firstBar) {
            source_->readBars(shown.firstBar, end - shown.firstBar, shown.candles);
        }
        for (const chart::Bar& bar : shown.candles) {
            // An invalid bar stays in the vector, since its place there gives its index as
            // firstBar + i, but it does not stretch the range.
            if (bar.valid) {
                include(bar.low, bar.high, bar.hasVolume ? bar.volume : 0);
            }
        }
    } else if (source_ != nullptr) {
        // Whole slices only: how a range is cut into columns is then not in
        // doubt. The last column, cut short by the end of the file, on its
        // own.
        const uint64_t perColumn = scale_.barsPerColumn();
        const uint64_t first = uint64_t(scale_.origin());
        const uint64_t count = scale_.bars();
        if (count > first) {
            // With 1003 bars from 0, 10 per column and 200 pixels, whole is 100 and covers bars 0
            // to 999. The last 3 bars then become column 100. When the whole columns already fill
            // the width, no such rest is added.
            const uint64_t whole =
                std::min<uint64_t>(uint64_t(scale_.width()), (count - first) / perColumn);
            if (whole > 0) {
                source_->summarize(first, first + whole * perColumn, int(whole), shown.spans);
            }
            const uint64_t rest = first + whole * perColumn;
            if (whole < uint64_t(scale_.width()) && rest < count) {
                std::vector<chart::BarSpan> last;
                source_->summarize(rest, count, 1, last);
                shown.spans.insert(shown.spans.end(), last.begin(), last.end());
            }
        }
        for (const chart::BarSpan& span : shown.spans) {
            if (span.validBars > 0) {
                include(span.low, span.high, span.volume);
            }
        }
    }
    if (shown.any) {
        // A little room above and below, so the extremes do not touch the
        // pane's edges.
        const double range = high - low;
        // Prices from 100 to 110 get 0.4 on each side. A flat price of 50 gets 0.5, and a flat 0
        // gets 0.01, so that the range yOfPrice() divides by is not zero.
        const double room = range > 0 ? range * 0.04 : std::max(std::abs(high) * 0.01, 0.01);
        shown.low = low - room;
        shown.high = high + room;
    }
    // Without a valid bar low and high keep their defaults of 0 and 1, which still give yOfPrice()
    // a range to divide by.
    shown_ = std::move(shown);
    return shown_;
}

// A candle is placed by the middle of its slot, hence the half. Zoomed out, a bar belongs to the
// column its start falls in, and the small addend keeps rounding from putting it one column too
// far left.
int ChartView::xOfBar(uint64_t bar) const {
    if (scale_.candles()) {
        return priceArea_.left() + int(std::floor(scale_.xOf(double(bar) + 0.5)));
    }
    return priceArea_.left() + int(std::floor(scale_.xOf(double(bar)) + 1e-9));
}

// The high of the range falls on the pane's first pixel row and the low on its last, hence height
// - 1. In a pane 101 pixels high, a price a quarter of the way down from the high lands 25 rows
// below the top. Prices outside the range land outside the pane.
int ChartView::yOfPrice(double price) const {
    const Shown& bars = shown();
    const double fraction = (bars.high - price) / (bars.high - bars.low);
    return priceArea_.top() + int(std::lround(fraction * (priceArea_.height() - 1)));
}

// Volumes are measured from zero at the pane's bottom, unlike prices, with the largest in sight at
// the top. If that is 0, everything sits on the bottom row.
int ChartView::yOfVolume(double volume) const {
    const double most = shown().mostVolume;
    const double fraction = most > 0 ? volume / most : 0;
    return volumeArea_.bottom() - int(std::lround(fraction * (volumeArea_.height() - 1)));
}

// Paints from back to front: background, grid, mark, bars, axes, crosshair. The price marks are
// chosen once and handed on, so that grid lines and labels agree.
void ChartView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kChartBackground);
    const Shown& bars = shown();
    // A price mark every three lines of text at the most.
    const PriceTicks ticks =
        ChoosePriceTicks(bars.low, bars.high, priceArea_.height() / (fontMetrics().height() * 3));
    for (int i = 0; i < ticks.count && bars.any; ++i) {
        const int y = yOfPrice(ticks.first + i * ticks.step);
        painter.fillRect(priceArea_.left(), y, priceArea_.width(), 1, kGridColour);
    }
    if (marked_ && *marked_ >= scale_.firstShown() && *marked_ < scale_.endShown()) {
        // At least two pixels on each side, so that the mark can still be seen when a bar is
        // narrower than a pixel.
        const int half = std::max(2, int(scale_.pixelsPerBar() / 2));
        const int x = xOfBar(*marked_);
        const int bottom = volumeArea_.isEmpty() ? priceArea_.bottom() : volumeArea_.bottom();
        painter.fillRect(QRect(QPoint(x - half, priceArea_.top()), QPoint(x + half, bottom)),
                         kMarkColour);
    }
    ChartCanvas canvas(priceArea_.united(volumeArea_));
    if (scale_.candles()) {
        paintCandles(canvas);
    } else {
        paintColumns(canvas);
    }
    canvas.drawOn(painter);
    paintAxes(painter, ticks);
    // Also the case when every bar in sight is invalid, so the text may appear over a part of a
    // file that has bars elsewhere.
    if (!bars.any) {
        painter.setPen(kAxisColour);
        const bool reading = source_ != nullptr && source_->barsReady() < source_->barCount();
        painter.drawText(priceArea_, Qt::AlignCenter,
                         reading ? QStringLiteral("Reading\u2026") : QStringLiteral("No bars"));
    }
    paintCrosshair(painter, ticks);
}

// Each candle is built in layers: volume, wick, filled body, then the inside of a rising body in
// the background colour. That last fill also hides the wick within the body, so it must come after
// both.
void ChartView::paintCandles(ChartCanvas& canvas) const {
    const Shown& bars = shown();
    const int body = BodyWidth(scale_.pixelsPerBar());
    const int half = body / 2;
    for (size_t i = 0; i < bars.candles.size(); ++i) {
        const chart::Bar& bar = bars.candles[i];
        if (!bar.valid) {
            continue;
        }
        const int x = xOfBar(bars.firstBar + i);
        const QColor colour = Direction(bar.open, bar.close);
        if (!volumeArea_.isEmpty() && bar.hasVolume) {
            canvas.fill(QRect(QPoint(x - half, yOfVolume(bar.volume)),
                              QPoint(x + half, volumeArea_.bottom())),
                        Faded(colour));
        }
        Stroke(canvas, x, yOfPrice(bar.high), yOfPrice(bar.low), colour);
        // The higher of open and close comes first because y grows downwards; equal prices give a
        // box one pixel high.
        const QRect box(QPoint(x - half, yOfPrice(std::max(bar.open, bar.close))),
                        QPoint(x + half, yOfPrice(std::min(bar.open, bar.close))));
        canvas.fill(box, colour);
        // With a height of 3 one row is left inside the outline; below that there is nothing to
        // hollow out.
        if (bar.close >= bar.open && box.height() > 2) {
            canvas.fill(box.adjusted(1, 1, -1, -1), kChartBackground);
        }
    }
}

void ChartView::paintColumns(ChartCanvas& canvas) const {
    const Shown& bars = shown();
    const int left = priceArea_.left();
    // The ticks first: a neighbour's stroke is drawn over them, so they
    // never stretch a column beyond its own high and low.
    for (size_t x = 0; x < bars.spans.size(); ++x) {
        const chart::BarSpan& span = bars.spans[x];
        if (span.validBars == 0) {
            continue;
        }
        const QColor colour = Direction(span.open, span.close);
        // The open stands one pixel left of the stroke and the close one pixel right, so each lies
        // in a neighbouring column.
        canvas.fill(QRect(left + int(x) - 1, yOfPrice(span.open), 1, 1), colour);
        canvas.fill(QRect(left + int(x) + 1, yOfPrice(span.close), 1, 1), colour);
    }
    for (size_t x = 0; x < bars.spans.size(); ++x) {
        const chart::BarSpan& span = bars.spans[x];
        if (span.validBars == 0) {
            continue;
        }
        const QColor colour = Direction(span.open, span.close);
        Stroke(canvas, left + int(x), yOfPrice(span.high), yOfPrice(span.low), colour);
        if (!volumeArea_.isEmpty()) {
            Stroke(canvas, left + int(x), yOfVolume(span.volume), volumeArea_.bottom(),
                   Faded(colour));
        }
    }
}

// Draws lines, marks and labels for both axes. The date axis is fed from the same bars as the
// plot, turned into x and date pairs.
void ChartView::paintAxes(QPainter& painter, const PriceTicks& priceTicks) const {
    const Shown& bars = shown();
    const QFontMetrics metrics = fontMetrics();
    painter.setPen(kAxisColour);
    const int axisX = priceArea_.right() + 1;
    const int labelX = axisX + kMargin;
    painter.fillRect(axisX, priceArea_.top(), 1, priceArea_.height(), kAxisColour);
    if (bars.any) {
        for (int i = 0; i < priceTicks.count; ++i) {
            const double price = priceTicks.first + i * priceTicks.step;
            const int y = yOfPrice(price);
            painter.fillRect(axisX, y, 3, 1, kAxisColour);
            painter.drawText(QPoint(labelX, y + metrics.ascent() / 2),
                             QString::number(price, 'f', priceTicks.decimals));
        }
    }
    if (!volumeArea_.isEmpty()) {
        painter.fillRect(axisX, volumeArea_.top(), 1, volumeArea_.height(), kAxisColour);
        if (bars.mostVolume > 0) {
            painter.drawText(QPoint(labelX, volumeArea_.top() + metrics.ascent()),
                             VolumeText(bars.mostVolume));
        }
    }
    const QRect plot = priceArea_.united(volumeArea_);
    // One pixel wider than the plot, so that it meets the price axis at the corner.
    painter.fillRect(plot.left(), plot.bottom() + 1, plot.width() + 1, 1, kAxisColour);

    // Invalid bars are skipped, so that their dates cannot make a period seem to begin.
    std::vector<DatedColumn> columns;
    if (scale_.candles()) {
        for (size_t i = 0; i < bars.candles.size(); ++i) {
            if (bars.candles[i].valid) {
                columns.push_back({xOfBar(bars.firstBar + i), bars.candles[i].date});
            }
        }
    } else {
        for (size_t x = 0; x < bars.spans.size(); ++x) {
            if (bars.spans[x].validBars > 0) {
                columns.push_back({priceArea_.left() + int(x), bars.spans[x].firstDate});
            }
        }
    }
    const int spacing = metrics.horizontalAdvance(QStringLiteral("0000-00-00")) + 3 * kMargin;
    std::vector<DateTick> ticks = ChooseDateTicks(columns, dateArea_.width(), spacing);
    // No period begins in sight, as when all columns share one date: the first column's full date
    // stands in, so the axis is not bare.
    if (ticks.empty() && !columns.empty()) {
        ticks.push_back({columns.front().x, DateText(columns.front().date)});
    }
    for (const DateTick& tick : ticks) {
        painter.fillRect(tick.x, plot.bottom() + 1, 1, 4, kAxisColour);
        const int textWidth = metrics.horizontalAdvance(tick.text);
        // Centres the label under its mark but keeps it inside the widget. A label 70 wide at x
        // 940 in a widget 960 wide would start at 905 and is moved to 886. The inner max keeps the
        // upper bound from falling below the lower, which std::clamp does not allow.
        const int x = std::clamp(tick.x - textWidth / 2, dateArea_.left(),
                                 std::max(dateArea_.left(), width() - textWidth - kMargin));
        painter.drawText(QPoint(x, dateArea_.top() + kMargin + metrics.ascent()), tick.text);
    }
}

// Hidden during a drag; mouseReleaseEvent() repaints to bring it back. The vertical line crosses
// both panes, while the price label appears only over the price pane.
void ChartView::paintCrosshair(QPainter& painter, const PriceTicks& priceTicks) const {
    const QRect plot = priceArea_.united(volumeArea_);
    if (!mouse_ || !plot.contains(*mouse_) || dragFrom_) {
        return;
    }
    const QPoint at = *mouse_;
    QPen pen(kCrosshairColour, 1, Qt::DashLine);
    painter.setPen(pen);
    painter.drawLine(at.x(), plot.top(), at.x(), plot.bottom());
    const QRect pane = priceArea_.contains(at) ? priceArea_ : volumeArea_;
    painter.drawLine(pane.left(), at.y(), pane.right(), at.y());
    if (pane == priceArea_ && shown().any) {
        const Shown& bars = shown();
        // The inverse of yOfPrice(): halfway down a pane from 99.6 to 110.4 this gives 105.
        const double price = bars.high - double(at.y() - priceArea_.top()) /
                                             (priceArea_.height() - 1) * (bars.high - bars.low);
        // One decimal finer than the axis, and at least cents.
        const QFontMetrics metrics = fontMetrics();
        const QString text = QString::number(price, 'f', std::max(2, priceTicks.decimals + 1));
        const QRect box(priceArea_.right() + 2, at.y() - metrics.height() / 2,
                        metrics.horizontalAdvance(text) + 2 * kMargin, metrics.height());
        painter.fillRect(box, kAxisColour);
        painter.setPen(kChartBackground);
        painter.drawText(box, Qt::AlignCenter, text);
    }
}

// The bar under the mouse goes before the marked one, which is shown only when the mouse is off
// the plot. Every change of scale, bars or mouse position has to call this; the signal goes out
// only when the text really differs.
void ChartView::updateReadout() {
    QString text;
    const Shown& bars = shown();
    const QRect plot = priceArea_.united(volumeArea_);
    if (mouse_ && plot.contains(*mouse_)) {
        const int x = mouse_->x() - priceArea_.left();
        if (scale_.candles()) {
            const double bar = std::floor(scale_.barAt(x + 0.5));
            // Compared as doubles before the cast, since turning a negative value into an unsigned
            // one is undefined. The upper bound also leaves out bars not yet read.
            if (bar >= double(bars.firstBar) && bar < double(bars.firstBar + bars.candles.size())) {
                const uint64_t index = uint64_t(bar);
                text = BarReadout(bars.candles[index - bars.firstBar], index + 1);
            }
        } else if (x >= 0 && size_t(x) < bars.spans.size()) {
            const chart::BarSpan& span = bars.spans[size_t(x)];
            // A column that holds one valid bar is read again and shown as that bar. Spans exist
            // only with a source, so source_ is not null here.
            if (span.last - span.first == 1 && span.validBars == 1) {
                std::vector<chart::Bar> one;
                source_->readBars(span.first, 1, one);
                if (!one.empty()) {
                    text = BarReadout(one.front(), span.first + 1);
                }
            } else {
                text = SpanReadout(span);
            }
        }
    } else if (marked_ && source_ != nullptr && *marked_ < source_->barsReady()) {
        std::vector<chart::Bar> one;
        source_->readBars(*marked_, 1, one);
        if (!one.empty()) {
            text = BarReadout(one.front(), *marked_ + 1);
        }
    }
    if (text != readout_) {
        readout_ = text;
        emit readoutChanged(readout_);
    }
}

void ChartView::resizeEvent(QResizeEvent* event) {
    layoutAreas();
    updateReadout();
    QWidget::resizeEvent(event);
}

void ChartView::wheelEvent(QWheelEvent* event) {
    // A touchpad turns in small parts of a notch, and zoomed out every
    // zoom is at least a whole step: the parts add up to notches first.
    wheelTurn_ += event->angleDelta().y();
    // Division rounds towards zero, so both directions behave alike. Three turns of 50 make 150:
    // one notch of zoom, with 30 kept for later. Two notches at once zoom by 1.25 squared, 1.5625.
    const int notches = wheelTurn_ / kWheelNotch;
    if (notches != 0) {
        wheelTurn_ -= notches * kWheelNotch;
        moved();
        scale_.zoomAt(event->position().x() - priceArea_.left(), std::pow(kWheelStep, notches));
        updateReadout();
        update();
    }
    event->accept();
}

void ChartView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragFrom_ = event->position().toPoint();
        // Each move is measured from this origin and not from the previous move, so rounding does
        // not add up during a drag.
        dragOrigin_ = scale_.origin();
        setCursor(Qt::ClosedHandCursor);
    }
    QWidget::mousePressEvent(event);
}

void ChartView::mouseMoveEvent(QMouseEvent* event) {
    mouse_ = event->position().toPoint();
    if (dragFrom_) {
        const int dragged = mouse_->x() - dragFrom_->x();
        // A plain click, or a hand that has not moved sideways yet, does not end the following of
        // a growing file.
        if (dragged != 0) {
            moved();
        }
        // Negative because the bars go with the hand: dragging right brings earlier ones into
        // sight.
        scale_.panFrom(dragOrigin_, -dragged);
    }
    updateReadout();
    update();
}

void ChartView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && dragFrom_) {
        dragFrom_.reset();
        unsetCursor();
        update();
    }
    QWidget::mouseReleaseEvent(event);
}

// QWidget's own handler is left out, since it would call mousePressEvent() and begin a drag.
void ChartView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        fitAll();
    }
}

void ChartView::keyPressEvent(QKeyEvent* event) {
    const double centre = scale_.width() / 2.0;
    // At least one pixel, so that the keys still move a very narrow plot.
    const double step = std::max(1, scale_.width() / kPanSteps);
    switch (event->key()) {
        case Qt::Key_Left:
            moved();
            scale_.panFrom(scale_.origin(), -step);
            break;
        case Qt::Key_Right:
            moved();
            scale_.panFrom(scale_.origin(), step);
            break;
        case Qt::Key_Plus:
        // On many keyboards plus is Shift with the equals key, so it works without Shift too.
        case Qt::Key_Equal:
            moved();
            scale_.zoomAt(centre, kWheelStep);
            break;
        case Qt::Key_Minus:
            moved();
            scale_.zoomAt(centre, 1 / kWheelStep);
            break;
        case Qt::Key_Home:
            moved();
            scale_.showFirst();
            break;
        case Qt::Key_End:
            moved();
            scale_.showLast();
            break;
        case Qt::Key_F:
            fitAll();
            // fitAll() has already updated the readout and asked for a repaint.
            return;
        default:
            // Keys not used here go on to QWidget, which lets the parent have them.
            QWidget::keyPressEvent(event);
            return;
    }
    updateReadout();
    update();
}

// With the mouse gone the readout falls back to the marked bar, if there is one.
void ChartView::leaveEvent(QEvent* event) {
    mouse_.reset();
    updateReadout();
    update();
    QWidget::leaveEvent(event);
}

}  // namespace zorvane
