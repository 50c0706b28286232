/*
 * Draws the live caption as a band near the bottom on a dark rounded plate. The geometry comes
 * from band, which has CaptionLayout set the text and adds the plate around it; draw paints the
 * result, and picture does so into a transparent image. Since draw does not look at the output
 * state, the caller must put the result of shownText in through setText.
 */
#include "CaptionOverlay.h"

#include <QPainter>
#include <QPainterPath>

namespace vesperon {

QString CaptionOverlay::shownText(const OutputState& state, const QString& liveCaption)
{
    if (state.isBlack || (state.drawsMessage() && state.message.style == MessageState::Style::lowerThird))
        return {};
    return liveCaption;
}

std::optional<CaptionOverlay::Band> CaptionOverlay::band(const QString& text, const QSizeF& size)
{
    // The negated comparisons also refuse a NaN side.
    if (text.isEmpty() || !(size.width() > 1) || !(size.height() > 1))
        return std::nullopt;
    const std::optional<CaptionLayout> layout = CaptionLayout::make(
        text, CaptionLayout::Position::bottom, CaptionLayout::Size::medium, size.width(), size.height());
    if (!layout)
        return std::nullopt;
    Band result;
    result.layout = *layout;
    result.textRect = layout->rectFromTop(size.height());
    const double pad = size.height() * 0.015;
    // At a height of 1080 pad is 16.2, so the plate reaches 32.4 past the text on each side and
    // 16.2 above and below.
    result.plate = result.textRect.adjusted(-2 * pad, -pad, 2 * pad, pad);
    result.cornerRadius = pad;
    return result;
}

void CaptionOverlay::draw(QPainter& painter, const QSizeF& size) const
{
    const std::optional<Band> laid = band(m_text, size);
    if (!laid)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(laid->plate, laid->cornerRadius, laid->cornerRadius);
    painter.fillPath(plate, QColor::fromRgbF(0, 0, 0, 0.72f));
    painter.restore();
    laid->layout.drawText(painter, laid->textRect);
}

QImage CaptionOverlay::picture(const QSize& size) const
{
    // At least one pixel each way gives the painter a valid image; draw still gets the requested
    // size.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter, QSizeF(size));
    return image;
}

} // namespace vesperon
