#include "SteppedAnimationDriver.h"

namespace vesperon {

SteppedAnimationDriver::SteppedAnimationDriver(QObject* parent) : QAnimationDriver(parent) {}

void SteppedAnimationDriver::step(int milliseconds)
{
    if (milliseconds > 0)
        m_elapsedMs += milliseconds;
    // Without running animations the unified timer has stopped the driver;
    // advancing then would only move the clock for no one.
    if (isRunning())
        advance();
}

qint64 SteppedAnimationDriver::elapsed() const
{
    return m_elapsedMs;
}

void SteppedAnimationDriver::start()
{
    // The unified timer adds this driver's elapsed time to the moment it
    // started it, so the count begins again at every start, as Qt's own
    // driver's does; an animation started now therefore begins at zero.
    m_elapsedMs = 0;
    QAnimationDriver::start();
}

} // namespace vesperon

#include "moc_SteppedAnimationDriver.cpp"
