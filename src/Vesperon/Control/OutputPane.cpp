/*
 * Keeps an output mirror at the picture's aspect ratio and paints the rounded frame around it. A
 * new state goes on to the mirror, and its document size sets the ratio that sizes the pane. The
 * frame and the mirror both start from pictureRect; apply and resizeEvent repeat the same inset by
 * the border width, so a change to it belongs in both.
 */
#include "OutputPane.h"

#include <ServiceKit/Control/MonitorRules.h>

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vesperon {
namespace {

constexpr int frameWidth = 2;
constexpr double cornerRadius = 6;

} // namespace

OutputPane::OutputPane(QWidget* parent) : QWidget(parent)
{
    m_mirror = new OutputMirror(this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void OutputPane::setFrame(const Frame& frame)
{
    // An unchanged frame costs no repaint, as PreviewMonitor sets it on each refresh.
    if (frame.borderColor == m_frame.borderColor && frame.isActive == m_frame.isActive)
        return;
    m_frame = frame;
    update();
}

void OutputPane::apply(const OutputState& state, bool animated)
{
    const double ratio = MonitorRules::aspectRatio(state.documentSize);
    m_mirror->apply(state, animated);
    // The mirror already has the state here; an unchanged ratio just saves the new layout.
    if (std::abs(ratio - m_aspectRatio) <= 1e-9)
        return;
    m_aspectRatio = ratio;
    updateGeometry();
    // Done at once, because no resizeEvent follows if the layout leaves the pane's size as it was.
    m_mirror->setGeometry(pictureRect().adjusted(frameWidth, frameWidth, -frameWidth, -frameWidth));
    update();
}

QColor OutputPane::frameColor() const
{
    QColor color = m_frame.borderColor;
    color.setAlphaF(MonitorRules::borderOpacity(m_frame.isActive));
    return color;
}

int OutputPane::heightForWidth(int width) const
{
    return static_cast<int>(std::lround(width / m_aspectRatio));
}

QSize OutputPane::sizeHint() const
{
    return {320, heightForWidth(320)};
}

QRect OutputPane::pictureRect() const
{
    // Fitted into the space offered, centred.
    const QSize available = size();
    // At 16:9 in 400 by 180, full width would need a height of 225, so the height rules: 320 by
    // 180, starting 40 from the left.
    QSize fitted(available.width(), heightForWidth(available.width()));
    if (fitted.height() > available.height())
        fitted = QSize(static_cast<int>(std::lround(available.height() * m_aspectRatio)), available.height());
    return QRect(QPoint((available.width() - fitted.width()) / 2, (available.height() - fitted.height()) / 2), fitted);
}

void OutputPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_mirror->setGeometry(pictureRect().adjusted(frameWidth, frameWidth, -frameWidth, -frameWidth));
}

void OutputPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so moving in by half the border keeps the stroke within the
    // strip the mirror leaves free.
    const QRectF frame =
        QRectF(pictureRect()).adjusted(frameWidth / 2.0, frameWidth / 2.0, -frameWidth / 2.0, -frameWidth / 2.0);
    painter.setPen(QPen(frameColor(), frameWidth));
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(frame, cornerRadius, cornerRadius);
}

} // namespace vesperon

#include "moc_OutputPane.cpp"
