/*
 * Passes the clock, countdown and notice calls to the part that clockPart() returns, which does
 * the staging, the lock tests and the output updates. Nothing is stored or checked here. The
 * getters return references to the part's own fields, so what they refer to changes with later
 * calls.
 */
#include "LiveClockFace.h"

#include "ClockAndNotice.h"

#include <utility>

namespace vesperon {

const ClockState& LiveClockFace::clock() const
{
    return clockPart().clock();
}

void LiveClockFace::setClock(const ClockState& clock)
{
    clockPart().setClock(clock);
}

// TAKE empties this value, so a caller that needs it afterwards must copy it first.
const std::optional<ClockState>& LiveClockFace::stagedClock() const
{
    return clockPart().stagedClock();
}

void LiveClockFace::setStagedClock(const std::optional<ClockState>& clock)
{
    clockPart().setStagedClock(clock);
}

// The edit runs before this returns and works on a copy, which is assigned when it is done.
void LiveClockFace::editClock(const std::function<void(ClockState&)>& edit)
{
    clockPart().editClock(edit);
}

void LiveClockFace::setCountdownZeroBehavior(ClockState::ZeroBehavior behavior)
{
    clockPart().setCountdownZeroBehavior(behavior);
}

void LiveClockFace::setShowsClock(bool shows)
{
    clockPart().setShowsClock(shows);
}

void LiveClockFace::setShowsCountdown(bool shows)
{
    clockPart().setShowsCountdown(shows);
}

void LiveClockFace::startCountdown(int minutes)
{
    clockPart().startCountdown(minutes);
}

void LiveClockFace::pauseCountdown()
{
    clockPart().pauseCountdown();
}

void LiveClockFace::resumeCountdown()
{
    clockPart().resumeCountdown();
}

void LiveClockFace::stopCountdown()
{
    clockPart().stopCountdown();
}

const MessageState& LiveClockFace::message() const
{
    return clockPart().message();
}

void LiveClockFace::setMessage(const MessageState& message)
{
    clockPart().setMessage(message);
}

// A refusal by the lock or an empty text is not reported to the caller.
void LiveClockFace::showMessage()
{
    clockPart().showMessage();
}

void LiveClockFace::hideMessage()
{
    clockPart().hideMessage();
}

} // namespace vesperon
