/*
 * Fills clipped rectangles straight into an image's rows, then paints that image at the area's
 * corner.
 */
#include "chart_canvas.h"

#include <algorithm>

#include <QPainter>

namespace zorvane {

ChartCanvas::ChartCanvas(const QRect& area)
    : area_(area), image_(area.size(), QImage::Format_ARGB32_Premultiplied) {
    image_.fill(Qt::transparent);
}

void ChartCanvas::fill(const QRect& rect, const QColor& colour) {
    // From widget to image coordinates: with the area at (10, 20), x 15 becomes column 5.
    const QRect inside = rect.normalized().intersected(area_).translated(-area_.topLeft());
    if (inside.isEmpty()) {
        return;
    }
    // Full alpha makes the premultiplied pixel equal to the plain colour.
    const QRgb pixel = colour.rgba() | 0xff000000u;
    const int width = inside.width();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image_.scanLine(y)) + inside.left();
        std::fill(row, row + width, pixel);
    }
}

void ChartCanvas::drawOn(QPainter& painter) const {
    painter.drawImage(area_.topLeft(), image_);
}

}  // namespace zorvane
