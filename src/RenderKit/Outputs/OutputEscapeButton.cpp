/*
 * Runs the state, fading, hit testing and painting of a plate that brightens on demand and dims
 * after a delay. reveal() starts a single-shot timer whose end calls dim(); both go through
 * fadeTo(), and a repeating stepper then moves m_opacity and emits changed() at each step. The
 * host calls layout() before drawing, since an empty plate frame draws nothing.
 */
#include "OutputEscapeButton.h"

#include <RenderKit/Slides/OverlayText.h>

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vesperon {

OutputEscapeButton::OutputEscapeButton(QObject* parent) : QObject(parent)
{
    m_fadeTimer.setSingleShot(true);
    // Both timers are members: they end with the button, so no dimming can
    // touch a button that is gone.
    connect(&m_fadeTimer, &QTimer::timeout, this, &OutputEscapeButton::dim);
    m_fadeStepper.setInterval(16);
    connect(&m_fadeStepper, &QTimer::timeout, this, &OutputEscapeButton::fadeStep);
}

void OutputEscapeButton::setEnabled(bool enabled)
{
    if (enabled == m_isEnabled)
        return;
    m_isEnabled = enabled;
    if (enabled) {
        // Emitted here because reveal() starts no fade, and so causes no repaint, when the opacity
        // is already 1.
        emit changed();
        reveal();
        return;
    }
    // Leaves m_opacity where the fade stood; the next enabling fades up from there.
    m_fadeTimer.stop();
    m_fadeStepper.stop();
    emit changed();
}

void OutputEscapeButton::reveal()
{
    if (!m_isEnabled)
        return;
    if (m_opacity != 1.0)
        fadeTo(1.0);
    // Starting a running timer restarts it, so each reveal postpones the dimming by the full
    // delay.
    m_fadeTimer.start(dimDelayMs);
}

void OutputEscapeButton::dim()
{
    if (m_isEnabled && m_opacity != dimOpacity)
        fadeTo(dimOpacity);
}

void OutputEscapeButton::fadeTo(double opacity)
{
    // Starts from the current opacity, so a fade reversed halfway does not jump.
    m_fadeFrom = m_opacity;
    m_fadeTo = opacity;
    m_fadeClock.start();
    m_fadeStepper.start();
}

void OutputEscapeButton::fadeStep()
{
    // Progress follows elapsed time, not the number of ticks: 125 ms into a fade from 1 to 0.16
    // gives 0.58. The last step assigns m_fadeTo itself, which the exact comparisons in reveal()
    // and dim() rely on.
    const double progress = std::min(1.0, double(m_fadeClock.elapsed()) / fadeMs);
    m_opacity = progress >= 1.0 ? m_fadeTo : m_fadeFrom + (m_fadeTo - m_fadeFrom) * progress;
    if (progress >= 1.0)
        m_fadeStepper.stop();
    emit changed();
}

void OutputEscapeButton::layout(const QRectF& hostBounds, double scale)
{
    // For a host 1920 wide starting at 0, the plate spans x 1770 to 1902 and y 18 to 52.
    m_plateFrame = QRectF(hostBounds.right() - plateWidth - edgeInset, edgeInset, plateWidth, plateHeight);
    m_labelFrame = QRectF(0, 7, plateWidth, 20);
    m_scale = scale > 0 ? scale : 2.0;
    emit changed();
}

double OutputEscapeButton::targetOpacity(const QPointF& pointer) const
{
    const QRectF near = m_plateFrame.adjusted(-revealDistance, -revealDistance, revealDistance, revealDistance);
    return near.contains(pointer) ? 1.0 : dimOpacity;
}

void OutputEscapeButton::pointerMoved(const QPointF& pointer)
{
    if (!m_isEnabled)
        return;
    const double target = targetOpacity(pointer);
    // Compares with the running fade's destination; comparing with the passing opacity would
    // restart the fade on each move.
    const double heading = m_fadeStepper.isActive() ? m_fadeTo : m_opacity;
    if (target != heading)
        fadeTo(target);
}

bool OutputEscapeButton::isPress(const QPointF& click) const
{
    if (!m_isEnabled)
        return false;
    return m_plateFrame.adjusted(-pressDistance, -pressDistance, pressDistance, pressDistance).contains(click);
}

void OutputEscapeButton::draw(QPainter& painter) const
{
    if (!m_isEnabled || m_plateFrame.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplied, so an opacity the host already set still applies.
    painter.setOpacity(painter.opacity() * m_opacity);
    QPainterPath plate;
    // Half a unit in, so the 1-wide outline, centred on its path, stays within the plate frame.
    const QRectF border = m_plateFrame.adjusted(0.5, 0.5, -0.5, -0.5);
    plate.addRoundedRect(border, 17, 17);
    painter.fillPath(plate, QColor::fromRgbF(0, 0, 0, 0.72f));
    painter.strokePath(plate, QPen(QColor::fromRgbF(1, 1, 1, 0.5f), 1));
    const QFont font = OverlayText::font(14, QFont::DemiBold);
    const QRectF label = m_labelFrame.translated(m_plateFrame.topLeft());
    const QSizeF measured = OverlayText::measure(title(), font, 0);
    const QRectF line(label.left(), label.center().y() - measured.height() / 2, label.width(), measured.height());
    painter.fillPath(OverlayText::outlines(title(), font, line, Qt::AlignHCenter), Qt::white);
    painter.restore();
}

QImage OutputEscapeButton::picture(double pixelRatio) const
{
    // Before layout() the plate is empty; the minimum gives a transparent 1 by 1 image instead of
    // a null one.
    QImage image((m_plateFrame.size() * pixelRatio).toSize().expandedTo(QSize(1, 1)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.scale(pixelRatio, pixelRatio);
        painter.translate(-m_plateFrame.topLeft());
        draw(painter);
    }
    // Set after painting: a painter opened on an image with this ratio would apply it on top of
    // the scale() above.
    image.setDevicePixelRatio(pixelRatio);
    return image;
}

} // namespace vesperon

#include "moc_OutputEscapeButton.cpp"
