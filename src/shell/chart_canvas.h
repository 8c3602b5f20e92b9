// The chart's bars are drawn as many thin rectangles: a column of pixels
// per stroke, hundreds of rows each. Qt's raster painter hands every fill
// of that many rows to its thread pool and waits for it, a cost far above
// the drawing's own when there are a thousand of them. Here the rectangles
// are written into an image of their own, pixel by pixel, and the image is
// drawn once.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

class QPainter;

namespace zorvane {

class ChartCanvas {
public:
    // Transparent, covering `area` of the widget.
    explicit ChartCanvas(const QRect& area);

    // An opaque colour over `rect`, in the widget's coordinates; whatever
    // lies outside the area is left out.
    void fill(const QRect& rect, const QColor& colour);
    void drawOn(QPainter& painter) const;

private:
    QRect area_;
    QImage image_;
};

}  // namespace zorvane
