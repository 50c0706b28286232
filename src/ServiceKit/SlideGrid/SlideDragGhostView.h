#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

#include <optional>

class QPainter;

namespace vesperon {

// The picture that follows the pointer during a slide drag: the first dragged
// slide as a card with the accent border, and for two or more slides a second
// card behind it and a badge with the count. Drawn into any QPainter (the grid
// overlay, a test image); it takes no events. Any thread, one painter at a time.
struct SlideDragGhostView {
    std::optional<QImage> image;
    // Slide width ÷ height; clamped at 0.1 so a degenerate slide is at most ten times as high as wide.
    double aspect = 16.0 / 9.0;
    int count = 1;
    // Top-left corner of the front card, grid coordinates.
    QPointF origin;
    double width = 0;

    struct Geometry {
        QRectF front;
        std::optional<QRectF> back;
        std::optional<QRectF> badge;
    };

    double height() const;
    // `badgeSize` is the badge's text size plus its padding.
    Geometry geometry(const QSizeF& badgeSize) const;
    void paint(QPainter& painter, const QColor& accent) const;
};

} // namespace vesperon
