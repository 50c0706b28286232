/*
 * Filters the application's events for a short while after a key press has closed a prompt.
 * after() installs a guard that remembers that key, its scan code and its time stamp;
 * eventFilter() then swallows repeats and an early Return, and finish() takes the guard out again.
 * At most one guard is current, held in a shared pointer that empties itself if the guard is
 * destroyed.
 */
#include "ClosingKeyGuard.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace vesperon {

QPointer<ClosingKeyGuard>& ClosingKeyGuard::current()
{
    static QPointer<ClosingKeyGuard> guard;
    return guard;
}

void ClosingKeyGuard::after(const QKeyEvent& closingKey)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    if (ClosingKeyGuard* earlier = current())
        earlier->finish();
    auto* guard =
        new ClosingKeyGuard(closingKey.key(), closingKey.nativeScanCode(), closingKey.timestamp(), application);
    application->installEventFilter(guard);
    current() = guard;
}

bool ClosingKeyGuard::isGuarding()
{
    return !current().isNull();
}

ClosingKeyGuard::ClosingKeyGuard(int key, quint32 scanCode, quint64 timestamp, QObject* parent)
    : QObject(parent), m_key(key), m_scanCode(scanCode), m_timestamp(timestamp)
{
}

void ClosingKeyGuard::finish()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
    // Clears the pointer only if it still names this guard.
    if (current() == this)
        current() = nullptr;
    // Deferred because eventFilter() calls this and goes on using the object afterwards.
    deleteLater();
}

bool ClosingKeyGuard::isRepeatOfClosingKey(const QKeyEvent& key) const
{
    // The scan code tells apart keys that share a key code, such as a digit in the top row and on
    // the keypad.
    return key.isAutoRepeat() && key.key() == m_key && key.nativeScanCode() == m_scanCode;
}

bool ClosingKeyGuard::isConfirmation(const QKeyEvent& key) const
{
    if (key.isAutoRepeat() || (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter))
        return false;
    // A stamp from before the closing key is another clock's: no confirmation.
    return key.timestamp() >= m_timestamp && key.timestamp() - m_timestamp <= quint64(confirmationWindow.count());
}

bool ClosingKeyGuard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The click itself is passed on.
        finish();
        break;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        const auto& key = *static_cast<QKeyEvent*>(event);
        // The closing key itself, still on its way up to the prompt's parents.
        if (!key.isAutoRepeat() && key.key() == m_key && key.nativeScanCode() == m_scanCode &&
            key.timestamp() == m_timestamp)
            break;
        const bool repeat = isRepeatOfClosingKey(key);
        if (repeat || isConfirmation(key)) {
            // Claimed, so that no shortcut of the key fires either; the
            // press that follows is dropped.
            event->accept();
            // The override comes before its press, so ending the guard there would let the Return
            // through. A repeat leaves the guard running, as more may follow while the key is
            // held.
            if (event->type() == QEvent::KeyPress && !repeat)
                finish();
            return true;
        }
        if (event->type() == QEvent::KeyPress)
            finish();
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vesperon

#include "moc_ClosingKeyGuard.cpp"
