/*
 * Draws one slide picture clipped to a rounded frame, in a widget whose height follows its width.
 * The size policy announces this to the layout, heightForWidth() answers from the picture's
 * aspect, and paintEvent() fills whatever rectangle the layout then gives.
 */
#include "PreviewThumbnail.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vesperon {

PreviewThumbnail::PreviewThumbnail(std::optional<QImage> image, QWidget* parent)
    : QWidget(parent), m_image(std::move(image))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int PreviewThumbnail::heightForWidth(int width) const
{
    // A 1920 by 1080 picture at width 256 gives 144, and so does a missing or null one, through
    // 9/16.
    const double aspect = m_image && !m_image->isNull() && m_image->width() > 0
                              ? double(m_image->height()) / m_image->width()
                              : 9.0 / 16.0;
    return int(std::lround(width * aspect));
}

QSize PreviewThumbnail::sizeHint() const
{
    return QSize(256, heightForWidth(256));
}

void PreviewThumbnail::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The half-pixel inset puts the one-pixel border on whole pixels, so it stays sharp and inside
    // the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath rounded;
    rounded.addRoundedRect(frame, 4, 4);
    painter.save();
    painter.setClipPath(rounded);
    if (m_image && !m_image->isNull())
        painter.drawImage(QRectF(rect()), *m_image);
    else
        painter.fillRect(rect(), Qt::black);
    painter.restore();
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawPath(rounded);
}

} // namespace vesperon

#include "moc_PreviewThumbnail.cpp"
