#include "StartupProbe.h"

#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

namespace vesperon {

void StartupProbe::watch(QWidget& window)
{
    const QString path = qEnvironmentVariable("VESPERON_STARTUP_PROBE");
    if (path.isEmpty())
        return;
    new StartupProbe(window, path);
}

StartupProbe::StartupProbe(QWidget& window, QString path) : QObject(&window), m_path(std::move(path))
{
    window.installEventFilter(this);
}

bool StartupProbe::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        // The paint event comes before the backing store reaches the screen;
        // a zero timer runs once this round of painting has been flushed.
        QTimer::singleShot(0, this, [this] { record(); });
    }
    return QObject::eventFilter(watched, event);
}

void StartupProbe::record()
{
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + '\n');
    if (auto* window = qobject_cast<QWidget*>(parent()))
        window->removeEventFilter(this);
}

} // namespace vesperon

#include "moc_StartupProbe.cpp"
