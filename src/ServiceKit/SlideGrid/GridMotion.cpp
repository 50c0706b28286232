/*
 * Supplies the spring motions, the default clock and the check whether any track still moves.
 */
#include "GridMotion.h"

#include "SpringCurve.h"

#include <QElapsedTimer>

#include <memory>

namespace vesperon {

Motion Motion::dragSpring()
{
    return {SpringCurve::dragging().durationMs(), SpringCurve::draggingEasing()};
}

Motion Motion::dropSpring()
{
    return {SpringCurve::dropping().durationMs(), SpringCurve::droppingEasing()};
}

GridMotion::GridMotion(Clock clock)
{
    setClock(std::move(clock));
}

void GridMotion::setClock(Clock clock)
{
    if (clock) {
        m_clock = std::move(clock);
        return;
    }
    // The timer is shared so that copies of the clock count from one start. Dividing keeps
    // fractions: 1,500,000 ns gives 1.5 ms.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    m_clock = [timer] { return double(timer->nsecsElapsed()) / 1e6; };
}

bool GridMotion::isMoving() const
{
    // Read once, so all tracks are judged at the same instant.
    const double at = now();
    return cellOffsets.isMoving(at) || blockOffsets.isMoving(at) || headerOffsets.isMoving(at) || tail.isMoving(at) ||
           backdrops.isMoving(at) || cellGlow.isMoving(at) || blockGlow.isMoving(at) || headerFade.isMoving(at);
}

} // namespace vesperon
