/*
 * Draws the drag ghost: a card with the slide's image and, for two or more slides, a second card
 * behind it and a count badge. Painting measures the badge text first, passes its size to the
 * geometry calculation, then draws the resulting rectangles from back to front.
 */
#include "SlideDragGhostView.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vesperon {

namespace {

constexpr double cornerRadius = 5;
constexpr double backShift = 6;
constexpr double badgeShift = 8;
constexpr double badgePaddingX = 6;
constexpr double badgePaddingY = 2;
constexpr double ghostOpacity = 0.85;

QFont badgeFont()
{
    QFont font = QGuiApplication::font();
    // A font sized in pixels reports a point size of -1, which the minimum of 8 also covers.
    font.setPointSizeF(std::max(font.pointSizeF() - 2, 8.0));
    font.setBold(true);
    // Qt 6.4 cannot ask for tabular digits; the count is fixed during a drag,
    // so proportional digits do not jitter.
    return font;
}

QPainterPath rounded(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

double SlideDragGhostView::height() const
{
    // The lower bound keeps a zero or negative aspect from giving an infinite or negative height.
    return width / std::max(aspect, 0.1);
}

SlideDragGhostView::Geometry SlideDragGhostView::geometry(const QSizeF& badgeSize) const
{
    Geometry geometry;
    geometry.front = QRectF(origin, QSizeF(width, height()));
    if (count >= 2) {
        geometry.back = geometry.front.translated(backShift, backShift);
        const QPointF topTrailing = geometry.front.topRight() + QPointF(badgeShift, -badgeShift);
        // The badge is anchored by its top right corner, so longer counts grow to the left. On a
        // 160 by 90 card at the origin, a 20 by 16 badge spans x 148 to 168 and y -8 to 8.
        geometry.badge = QRectF(topTrailing - QPointF(badgeSize.width(), 0), badgeSize);
    }
    return geometry;
}

void SlideDragGhostView::paint(QPainter& painter, const QColor& accent) const
{
    // Written as a negation so that a NaN width is rejected too.
    if (!(width > 0))
        return;
    const QFont font = badgeFont();
    const QString badgeText = QString::number(count);
    const QFontMetricsF metrics(font);
    const QSizeF badgeSize(metrics.horizontalAdvance(badgeText) + 2 * badgePaddingX,
                           metrics.height() + 2 * badgePaddingY);
    const Geometry shape = geometry(badgeSize);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplies into the caller's opacity instead of replacing it. It applies to each drawing
    // call, so lower layers show through upper ones.
    painter.setOpacity(painter.opacity() * ghostOpacity);

    if (shape.back) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.55f));
        painter.drawPath(rounded(*shape.back, cornerRadius));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.35f), 1));
        // A pen is centred on its path, so insetting by half its width keeps the line inside the
        // card; the smaller radius keeps the corners parallel.
        painter.drawPath(rounded(shape.back->adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5));
    }

    // The shadow, without blur: an offset, translucent sheet under the front card.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.35f));
    painter.drawPath(rounded(shape.front.translated(0, 3), cornerRadius));

    const QPainterPath card = rounded(shape.front, cornerRadius);
    painter.save();
    // Rounds the image's corners while respecting the caller's clip. The inner save and restore
    // confine this clip to the image, since the badge reaches beyond the card.
    painter.setClipPath(card, Qt::IntersectClip);
    if (image && !image->isNull())
        painter.drawImage(shape.front, *image);
    else
        painter.fillRect(shape.front, Qt::black);
    painter.restore();
    // Without clearing the brush, the path would be filled over the image.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(accent, 2));
    painter.drawPath(rounded(shape.front.adjusted(1, 1, -1, -1), cornerRadius - 1));

    if (shape.badge) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        // Half the height as radius gives the badge fully round ends.
        const double radius = shape.badge->height() / 2;
        painter.drawRoundedRect(*shape.badge, radius, radius);
        painter.setPen(Qt::white);
        painter.setFont(font);
        painter.drawText(*shape.badge, Qt::AlignCenter, badgeText);
    }
    painter.restore();
}

} // namespace vesperon
