/*
 * Lays out a notice as a dark rounded box with white text and paints it. layout() takes the box
 * from the state, insets it and searches for a font size; draw() paints that result, and picture()
 * runs draw() on a transparent image. setState() raises the redraw flag and draw() lowers it, so
 * taking a picture lowers it too.
 */
#include "MessageOverlay.h"

#include <RenderKit/Slides/OverlayText.h>

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vesperon {

namespace {
// Twelve halvings narrow a range of 12 to 400 down to about 0.1.
constexpr int fittingSteps = 12;
}

bool MessageOverlay::setState(const MessageState& state)
{
    if (state == m_state)
        return false;
    m_state = state;
    m_needsDisplay = true;
    return true;
}

QFont MessageOverlay::font(double size)
{
    return OverlayText::font(size, QFont::DemiBold);
}

QRectF MessageOverlay::textRect(MessageState::Style style, const QRectF& box)
{
    const double vertical = box.height() * (style == MessageState::Style::overlay ? 0.14 : 0.2);
    // In a 1920 by 1080 picture the card is 475.2 high, so both insets are 66.5; the band is 172.8
    // high and 1728 wide, so its side inset comes from the width: 51.84 against 34.56.
    const double horizontal = std::max(vertical, box.width() * 0.03);
    return box.adjusted(horizontal, vertical, -horizontal, -vertical);
}

bool MessageOverlay::fits(const QString& text, double fontSize, const QRectF& rect)
{
    const QSizeF measured = OverlayText::measure(text, font(fontSize), rect.width());
    return measured.height() <= rect.height() && measured.width() <= rect.width();
}

double MessageOverlay::fittedFontSize(const QString& text, const QRectF& rect)
{
    // A rectangle lower than 12 still starts at 12, which keeps low from exceeding high.
    const double start = std::max(rect.height(), minimumFontSize);
    if (fits(text, start, rect))
        return start;
    // The minimum is taken as the lower end without being measured, so a result of 12 does not
    // prove that the text fits; layout() measures once more to find out.
    double low = minimumFontSize;
    double high = start;
    for (int step = 0; step < fittingSteps; ++step) {
        const double middle = (low + high) / 2;
        if (fits(text, middle, rect))
            low = middle;
        else
            high = middle;
    }
    return low;
}

std::optional<MessageOverlay::Layout> MessageOverlay::layout(const MessageState& state, const QSizeF& size)
{
    // Written as negated comparisons so that a NaN width or height is refused as well.
    if (!state.isShowing() || !(size.width() > 1) || !(size.height() > 1))
        return std::nullopt;
    Layout result;
    result.box = state.frame(QRectF(QPointF(0, 0), size));
    result.cornerRadius = std::min(result.box.height() * 0.12, size.height() * 0.02);
    result.textRect = textRect(state.style, result.box);
    result.alignment = state.style == MessageState::Style::overlay ? Qt::AlignHCenter : Qt::AlignLeft;
    result.text = state.drawnText();
    // The font size stays 0 here, which makes draw() paint the box without text.
    if (result.textRect.width() <= 1 || result.textRect.height() <= 1) {
        result.fits = false;
        return result;
    }
    result.fontSize = fittedFontSize(result.text, result.textRect);
    result.fits = fits(result.text, result.fontSize, result.textRect);
    return result;
}

void MessageOverlay::draw(QPainter& painter, const QSizeF& size)
{
    // Lowered even when nothing is drawn, or a hidden notice would keep asking for a redraw.
    m_needsDisplay = false;
    const std::optional<Layout> laid = layout(m_state, size);
    if (!laid)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(laid->box, laid->cornerRadius, laid->cornerRadius);
    painter.fillPath(box, QColor::fromRgbF(0, 0, 0, 0.78f));
    if (laid->fontSize > 0) {
        const QFont textFont = font(laid->fontSize);
        const QSizeF measured = OverlayText::measure(laid->text, textFont, laid->textRect.width());
        // The block of lines is centred vertically; what does not fit at 12 points is cut off.
        const QRectF block(laid->textRect.left(), laid->textRect.center().y() - measured.height() / 2,
                           laid->textRect.width(), measured.height());
        // Set after the box is filled, because the box reaches beyond the text rectangle;
        // restore() lifts the clip again.
        painter.setClipRect(laid->textRect);
        painter.fillPath(OverlayText::outlines(laid->text, textFont, block, laid->alignment), Qt::white);
    }
    painter.restore();
}

QImage MessageOverlay::picture(const QSize& size)
{
    // An empty size still gets a one-pixel image to paint on, while draw() receives the real size
    // and leaves it transparent.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter, QSizeF(size));
    return image;
}

} // namespace vesperon
