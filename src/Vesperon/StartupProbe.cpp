#include "StartupProbe.h"

#include "VesperonLog.h"

#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <algorithm>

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

namespace {

// The main thread's tick while stalls are watched, and how long they are watched.
constexpr int kTickMs = 5;
constexpr int kWatchMs = 4000;
// Waits at least this long are logged with their time, to be laid beside the
// start-up steps' own log lines.
constexpr int kLoggedStallMs = 50;

} // namespace

void StartupProbe::record()
{
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + '\n');
    if (auto* window = qobject_cast<QWidget*>(parent()))
        window->removeEventFilter(this);
    watchStalls();
}

void StartupProbe::watchStalls()
{
    m_clock.start();
    m_lastTick = 0;
    auto* ticker = new QTimer(this);
    ticker->setTimerType(Qt::PreciseTimer);
    connect(ticker, &QTimer::timeout, this, &StartupProbe::tick);
    ticker->start(kTickMs);
    QTimer::singleShot(kWatchMs, this, [this, ticker] {
        ticker->stop();
        recordStall();
    });
}

void StartupProbe::tick()
{
    const qint64 now = m_clock.elapsed();
    const qint64 stall = now - m_lastTick - kTickMs;
    if (stall >= kLoggedStallMs)
        qCDebug(lcVesperon) << "input waited" << stall << "ms, until" << now << "ms after the first paint";
    m_longestStall = std::max(m_longestStall, stall);
    m_lastTick = now;
}

void StartupProbe::recordStall()
{
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write("stall " + QByteArray::number(m_longestStall) + '\n');
}

} // namespace vesperon

#include "moc_StartupProbe.cpp"
