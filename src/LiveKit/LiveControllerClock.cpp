/*
 * Hands the clock, countdown and notice calls to m_clockAndNotice, which holds all the state
 * behind them. Both the current clock and a separate staged one are reached here, and no call in
 * this layer copies one to the other.
 */
#include "LiveController.h"

#include "ClockAndNotice.h"

#include <utility>

namespace vesperon {

// Clock, countdown and notice: the controller's face, handed to the part that keeps it.

const ClockState& LiveController::clock() const
{
    return m_clockAndNotice->clock();
}

void LiveController::setClock(const ClockState& clock)
{
    m_clockAndNotice->setClock(clock);
}

const std::optional<ClockState>& LiveController::stagedClock() const
{
    return m_clockAndNotice->stagedClock();
}

// Passing std::nullopt is allowed and means there is no staged clock, which differs from staging a
// default ClockState.
void LiveController::setStagedClock(const std::optional<ClockState>& clock)
{
    m_clockAndNotice->setStagedClock(clock);
}

// The edit function receives the ClockState by reference and changes it in place, so fields it
// leaves alone need not be read and written back by the caller, as they would be with setClock().
void LiveController::editClock(const std::function<void(ClockState&)>& edit)
{
    m_clockAndNotice->editClock(edit);
}

void LiveController::setCountdownZeroBehavior(ClockState::ZeroBehavior behavior)
{
    m_clockAndNotice->setCountdownZeroBehavior(behavior);
}

void LiveController::setShowsClock(bool shows)
{
    m_clockAndNotice->setShowsClock(shows);
}

void LiveController::setShowsCountdown(bool shows)
{
    m_clockAndNotice->setShowsCountdown(shows);
}

// Takes whole minutes and passes the number on unscaled and unchecked, zero and negatives
// included.
void LiveController::startCountdown(int minutes)
{
    m_clockAndNotice->startCountdown(minutes);
}

void LiveController::pauseCountdown()
{
    m_clockAndNotice->pauseCountdown();
}

void LiveController::resumeCountdown()
{
    m_clockAndNotice->resumeCountdown();
}

void LiveController::stopCountdown()
{
    m_clockAndNotice->stopCountdown();
}

const MessageState& LiveController::message() const
{
    return m_clockAndNotice->message();
}

void LiveController::setMessage(const MessageState& message)
{
    m_clockAndNotice->setMessage(message);
}

void LiveController::showMessage()
{
    m_clockAndNotice->showMessage();
}

void LiveController::hideMessage()
{
    m_clockAndNotice->hideMessage();
}

} // namespace vesperon
