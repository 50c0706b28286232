#include "AfterFirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace vesperon {

void AfterFirstPaint::run(QWidget& window, std::function<void()> action, int fallbackMs)
{
    new AfterFirstPaint(window, std::move(action), fallbackMs);
}

AfterFirstPaint::AfterFirstPaint(QWidget& window, std::function<void()> action, int fallbackMs)
    : QObject(&window), m_action(std::move(action))
{
    window.installEventFilter(this);
    QTimer::singleShot(fallbackMs, this, [this] { fire(); });
}

bool AfterFirstPaint::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && !m_isScheduled) {
        m_isScheduled = true;
        // The paint event comes before the backing store is flushed; a zero
        // timer runs once this round of painting has reached the screen.
        QTimer::singleShot(0, this, [this] { fire(); });
    }
    return QObject::eventFilter(watched, event);
}

void AfterFirstPaint::fire()
{
    if (!m_action)
        return;
    if (auto* window = qobject_cast<QWidget*>(parent()))
        window->removeEventFilter(this);
    // Taken out first: the action may show, hide or repaint the window.
    const std::function<void()> action = std::exchange(m_action, nullptr);
    deleteLater();
    action();
}

} // namespace vesperon

#include "moc_AfterFirstPaint.cpp"
