/*
 * Re-arms a single-shot timer from the current wall clock at each beat, so a late beat does not
 * delay those after it.
 */
#include "ClockTicker.h"

namespace vesperon {

ClockTicker::ClockTicker(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ClockTicker::beat);
}

int ClockTicker::msecsToNextBeat(const QDateTime& now)
{
    const int intoSecond = now.time().msec();
    // At x.250 this gives 755 ms, at x.000 it gives 1005.
    return 1000 - intoSecond + boundaryMarginMs;
}

void ClockTicker::start()
{
    if (isRunning())
        return;
    m_timer.start(msecsToNextBeat(QDateTime::currentDateTime()));
}

void ClockTicker::stop()
{
    m_timer.stop();
}

void ClockTicker::beat()
{
    // Armed before the signal, so a directly connected slot that calls stop() really ends the
    // beat.
    m_timer.start(msecsToNextBeat(QDateTime::currentDateTime()));
    emit tick();
}

} // namespace vesperon

#include "moc_ClockTicker.cpp"
