/*
 * Draws the clock and countdown texts and tracks when the picture is out of date. A changed state
 * raises the redraw flag, draw clears it and records the text shown, and needsRedraw compares that
 * record with the text for the given time. For its geometry draw calls placements, which has place
 * fit each text, and then paints an optional blurred shadow under the letters. Because picture
 * goes through draw, making one also counts as the latest drawing.
 */
#include "ClockOverlay.h"

#include <RenderKit/Slides/OverlayText.h>
#include <RenderKit/Slides/ShadowBlur.h>

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vesperon {

bool ClockOverlay::setState(const ClockState& state)
{
    if (state == m_state)
        return false;
    m_state = state;
    m_needsDisplay = true;
    return true;
}

bool ClockOverlay::needsRedraw(const QDateTime& now) const
{
    // The check for a missing text has to stand before the comparison that dereferences it.
    return m_needsDisplay || !m_drawnText || *m_drawnText != displayedText(now);
}

QFont ClockOverlay::font(double size)
{
    return OverlayText::font(size, QFont::DemiBold, OverlayText::Face::tabularDigits);
}

ClockOverlay::Placement ClockOverlay::place(const QString& text, ClockState::Corner corner, double heightFraction,
                                            const QSizeF& size)
{
    const double w = size.width();
    const double h = size.height();
    const double margin = std::min(w, h) * 0.04;
    // A NaN or infinite scale from a stored state falls back to the smallest size.
    double fontSize = std::isfinite(heightFraction) ? heightFraction * h : 0;
    // Sizes are whole pixels, as the font is set, so the shrinking ratio is exact.
    fontSize = std::floor(std::clamp(fontSize, minimumFontSize, std::max(minimumFontSize, h)));
    const double width = OverlayText::measure(text, font(fontSize), 0).width();
    // Width is taken as proportional to font size. At 400 × 300 the margin is 12, leaving 376, so
    // a text 470 wide at size 100 drops to floor(100 × 376 / 470) = 80.
    if (width > 0 && w - 2 * margin < width)
        fontSize = std::max(minimumFontSize, std::floor(fontSize * (w - 2 * margin) / width));
    const QSizeF measured = OverlayText::measure(text, font(fontSize), 0);
    // The anchors divide the space left between the margins: 0 puts the text at the left or top
    // margin, 1 at the right or bottom one.
    const QPointF origin(margin + Corners::anchorX(corner) * (w - measured.width() - 2 * margin),
                         margin + Corners::anchorY(corner) * (h - measured.height() - 2 * margin));
    return Placement{text, fontSize, QRectF(origin, measured)};
}

QList<ClockOverlay::Placement> ClockOverlay::placements(const ClockState& state, const QSizeF& size,
                                                        const QDateTime& now)
{
    QList<Placement> result;
    // The clock is set at half the countdown's size: a scale of 0.2 at a height of 1000 asks for
    // 100 and 200.
    if (state.showsClock)
        result.append(place(ClockState::timeText(now, state.uses24Hour, state.showsSeconds), state.clockCorner,
                            state.scale * 0.5, size));
    if (const std::optional<QString> countdown = state.countdownText(now, true))
        result.append(place(*countdown, state.countdownCorner, state.scale, size));
    return result;
}

void ClockOverlay::draw(QPainter& painter, const QSizeF& size, const QDateTime& now)
{
    if (!(size.width() > 1) || !(size.height() > 1))
        return;
    // Recorded after the size check, so a refused drawing leaves the redraw request standing.
    m_drawnText = displayedText(now);
    m_needsDisplay = false;
    const QColor color = m_state.color.qColor();
    for (const Placement& placement : placements(m_state, size, now)) {
        const QPainterPath path =
            OverlayText::outlines(placement.text, font(placement.fontSize), placement.rect, Qt::AlignLeft);
        if (m_state.drawsShadow) {
            // A blur radius of 0.12 × the font size, black at 80 %, dropped 3 % of the size.
            const double blurRadius = 0.12 * placement.fontSize;
            // Two blur radii are four sigmas, room for the soft edge to fade out before the layer
            // ends. At font size 100 the radius is 12, pad 24 and sigma 6.
            const double pad = std::ceil(blurRadius * 2);
            const QRectF area = placement.rect.adjusted(-pad, -pad, pad, pad);
            // The extra pixel makes up for a size that was rounded down.
            QImage layer(area.size().toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
            layer.fill(Qt::transparent);
            {
                // The inner scope ends this painter before the blur reads the layer.
                QPainter layerPainter(&layer);
                layerPainter.setRenderHint(QPainter::Antialiasing);
                // The path is in picture coordinates, so area's top-left corner is moved to the
                // layer's origin.
                layerPainter.translate(-area.topLeft());
                layerPainter.fillPath(path, Qt::black);
            }
            const double sigma = blurRadius / 2;
            const int reduction = ShadowBlur::reductionFor(sigma);
            const QImage shadow = ShadowBlur::shadowOf(layer, sigma, QColor(0, 0, 0, 204), reduction);
            // The target has the layer's full size, so the shadow covers the same area even if its
            // image has fewer pixels.
            painter.drawImage(QRectF(area.topLeft() + QPointF(0, 0.03 * placement.fontSize), QSizeF(layer.size())),
                              shadow);
        }
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // Filled after the shadow so that the letters lie on top of it.
        painter.fillPath(path, color);
        painter.restore();
    }
}

QImage ClockOverlay::picture(const QSize& size, const QDateTime& now)
{
    // A zero or negative side is raised to one pixel so the painter has a valid image, while draw
    // gets the requested size and leaves it transparent.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter, QSizeF(size), now);
    return image;
}

} // namespace vesperon
