// The chart of a converted file: prices in the upper pane, volumes in the
// lower one when the file has them, on one date axis with a slot per line.
// Bars at least three pixels wide are candles; a rising one is hollow and
// a falling one filled, so the two differ in shape as well as in colour.
// Zoomed out further, each pixel column is the exact summary of its bars:
// a stroke from their highest high to their lowest low, with the open and
// close ticked beside it, so no extreme is ever left out.
//
// The wheel zooms around the mouse, a drag pans, a double-click fits all;
// Left and Right pan, + and - zoom, Home and End go to the first and last
// bar, F fits all. A crosshair follows the mouse and the readout says what
// lies under it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QColor>
#include <QPoint>
#include <QWidget>

#include "bar_source.h"
#include "chart_scale.h"
#include "chart_ticks.h"

namespace zorvane {

class ChartCanvas;

// Told apart also by those who do not see red from green.
inline const QColor kRisingColour{0x00, 0x72, 0xb2};
inline const QColor kFallingColour{0xd5, 0x5e, 0x00};
inline const QColor kChartBackground{Qt::white};

class ChartView : public QWidget {
    Q_OBJECT

public:
    explicit ChartView(QWidget* parent = nullptr);

    // The bars to draw; the source outlives the view's use of it.
    void setSource(chart::BarSource* source);
    // Draws what has become ready since. A view that shows all the bars,
    // as it does until the user moves it, goes on showing all of them.
    void refresh();

    void fitAll();
    // Puts `bar` in the middle, wide enough to be a candle, and marks it.
    void showBar(uint64_t bar);
    std::optional<uint64_t> markedBar() const { return marked_; }

    const ChartScale& scale() const { return scale_; }
    QRect priceArea() const { return priceArea_; }
    // Empty when the file has no volumes.
    QRect volumeArea() const { return volumeArea_; }
    // Where a bar's middle is drawn, and a price in the upper pane, as the
    // bars in sight now place it.
    int xOfBar(uint64_t bar) const;
    int yOfPrice(double price) const;

    QString readout() const { return readout_; }

signals:
    void readoutChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // What the bars in sight are, read for the scale and readiness they
    // were read at.
    struct Shown {
        double origin = -1;
        double barsPerPixel = 0;
        int width = 0;
        uint64_t ready = 0;
        uint64_t bars = 0;
        uint64_t firstBar = 0;
        std::vector<chart::Bar> candles;    // from firstBar
        std::vector<chart::BarSpan> spans;  // without candles, one per column
        double low = 0, high = 1;           // the price pane's range
        double mostVolume = 0;
        bool any = false;
    };

    void layoutAreas();
    const Shown& shown() const;
    int yOfVolume(double volume) const;
    // A user's move: the view no longer follows a growing file.
    void moved();
    void updateReadout();

    void paintCandles(ChartCanvas& canvas) const;
    void paintColumns(ChartCanvas& canvas) const;
    // Both with the price pane's marks, as the paint chose them.
    void paintAxes(QPainter& painter, const PriceTicks& priceTicks) const;
    void paintCrosshair(QPainter& painter, const PriceTicks& priceTicks) const;

    chart::BarSource* source_ = nullptr;
    ChartScale scale_;
    bool following_ = true;
    std::optional<uint64_t> marked_;
    QRect priceArea_;
    QRect volumeArea_;
    QRect dateArea_;
    // The bars ready at the last refresh(). What is drawn is read for this,
    // not for what the reading thread has ready now: that moves on within
    // a paint, which would read the bars again halfway through it and drop
    // the ones the paint is drawing.
    uint64_t ready_ = 0;
    mutable Shown shown_;
    std::optional<QPoint> mouse_;
    std::optional<QPoint> dragFrom_;
    double dragOrigin_ = 0;
    int wheelTurn_ = 0;  // of a notch, not yet zoomed by
    QString readout_;
};

}  // namespace zorvane
