#include "ClickCatcher.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

#include <cmath>

namespace vesperon {

ClickCatcher::ClickCatcher(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    // The menu of the widget underneath is the catcher's menu.
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

QPointF ClickCatcher::inWindow(const QMouseEvent* event) const
{
    return mapTo(window(), event->position());
}

QPointF ClickCatcher::fromWindow(QPointF point) const
{
    return mapFrom(window(), point);
}

int ClickCatcher::clickCountFor(const QMouseEvent* event)
{
    // Qt reports double clicks but counts no further; a press soon after and
    // near the previous one continues the count, as the desktop's own
    // double-click settings decide.
    const QStyleHints* hints = QGuiApplication::styleHints();
    const QPointF at = event->globalPosition();
    const bool continues = m_lastPressAt && event->timestamp() >= m_lastPressTime &&
                           event->timestamp() - m_lastPressTime <= quint64(hints->mouseDoubleClickInterval()) &&
                           QLineF(*m_lastPressAt, at).length() <= hints->mouseDoubleClickDistance();
    m_clickCount = continues ? m_clickCount + 1 : 1;
    m_lastPressAt = at;
    m_lastPressTime = event->timestamp();
    return m_clickCount;
}

void ClickCatcher::press(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // Right and other buttons belong to what lies underneath.
        event->ignore();
        return;
    }
    event->accept();
    m_pressedAt = inWindow(event);
    m_marqueeing = false;
    m_moving = false;
    const int count = clickCountFor(event);
    if (onClick)
        onClick(count, event->modifiers());
}

void ClickCatcher::mousePressEvent(QMouseEvent* event)
{
    press(event);
}

void ClickCatcher::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second press of a double click as this event.
    press(event);
}

void ClickCatcher::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressedAt) {
        event->ignore();
        return;
    }
    event->accept();
    const QPointF here = inWindow(event);
    if (!m_moving && !m_marqueeing && QLineF(*m_pressedAt, here).length() <= dragThreshold)
        return;
    const QPointF point = fromWindow(here);
    if (canDrag && canDrag()) {
        if (!m_moving) {
            m_moving = true;
            if (onMove)
                onMove(fromWindow(*m_pressedAt), false);
        }
        if (onMove)
            onMove(point, false);
        return;
    }
    if (!m_marqueeing) {
        m_marqueeing = true;
        if (onMarquee)
            onMarquee(fromWindow(*m_pressedAt), false);
    }
    if (onMarquee)
        onMarquee(point, false);
}

void ClickCatcher::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressedAt) {
        event->ignore();
        return;
    }
    event->accept();
    m_pressedAt.reset();
    const QPointF point = event->position();
    if (m_moving) {
        m_moving = false;
        if (onMove)
            onMove(point, true);
    }
    if (m_marqueeing) {
        m_marqueeing = false;
        if (onMarquee)
            onMarquee(point, true);
    }
}

void ClickCatcher::contextMenuEvent(QContextMenuEvent* event)
{
    // Never a menu of its own: the event goes on to the parent's menu.
    event->ignore();
}

} // namespace vesperon

#include "moc_ClickCatcher.cpp"
