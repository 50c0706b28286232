/*
 * Draws a grip and turns drags on it into calls of the owner's onMove. A ClickCatcher child, kept
 * as large as the handle, reads the pointer and hands each point and its ended flag through
 * unchanged.
 */
#include "DragHandle.h"

#include "AppPalette.h"
#include "ClickCatcher.h"

#include <QPainter>

namespace vesperon {

DragHandle::DragHandle(QWidget* parent) : QWidget(parent), m_catcher(new ClickCatcher(this))
{
    setFixedSize(sizeHint());
    setToolTip(QStringLiteral("끌어서 순서 바꾸기"));
    setCursor(Qt::OpenHandCursor);
    // The whole rectangle takes the pointer, not only the drawn lines.
    m_catcher->setGeometry(rect());
    m_catcher->canDrag = [] { return true; };
    // The owner's callback is looked up at each report, so it may be set or replaced after
    // construction; while it is empty, reports are dropped.
    m_catcher->onMove = [this](QPointF point, bool ended) {
        if (onMove)
            onMove(point, ended);
    };
}

void DragHandle::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_catcher->setGeometry(rect());
}

void DragHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(AppPalette::secondaryText(), 1.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Three lines as wide as the callout text's grip symbol, centred.
    const QPointF centre = QRectF(rect()).center();
    const double halfWidth = 6.5;
    // At the fixed height of 18 the centre is 9, so the lines run at 5, 9 and 13.
    for (int line = -1; line <= 1; ++line) {
        const double y = centre.y() + line * 4.0;
        painter.drawLine(QPointF(centre.x() - halfWidth, y), QPointF(centre.x() + halfWidth, y));
    }
}

} // namespace vesperon

#include "moc_DragHandle.cpp"
