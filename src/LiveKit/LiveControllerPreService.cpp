/*
 * Passes the announcement-loop and countdown calls made on the live controller to the one object
 * that preServiceController() returns, and hands its answer straight back. Nothing is checked,
 * cached or signalled here, so limits on hours, minutes and seconds, and the effect of a change on
 * a loop or countdown already running, are decided behind that call. A value read here is what
 * that object now reports, which need not be the number last passed in.
 */
#include "LiveController.h"

#include "PreServiceController.h"

#include <utility>

namespace vesperon {

// The announcement loop and the pre-service countdown: the controller's face, handed to the part that keeps it.

int LiveController::announcementLoopInterval() const
{
    return preServiceController().loopInterval();
}

void LiveController::setAnnouncementLoopInterval(int seconds)
{
    preServiceController().setLoopInterval(seconds);
}

PreServiceController::CountdownMode LiveController::preServiceCountdownMode() const
{
    return preServiceController().countdownMode();
}

void LiveController::setPreServiceCountdownMode(PreServiceController::CountdownMode mode)
{
    preServiceController().setCountdownMode(mode);
}

int LiveController::preServiceTargetHour() const
{
    return preServiceController().targetHour();
}

void LiveController::setPreServiceTargetHour(int hour)
{
    preServiceController().setTargetHour(hour);
}

int LiveController::preServiceTargetMinute() const
{
    return preServiceController().targetMinute();
}

void LiveController::setPreServiceTargetMinute(int minute)
{
    preServiceController().setTargetMinute(minute);
}

int LiveController::preServiceDurationMinutes() const
{
    return preServiceController().durationMinutes();
}

void LiveController::setPreServiceDurationMinutes(int minutes)
{
    preServiceController().setDurationMinutes(minutes);
}

bool LiveController::stopsAnnouncementLoopAtZero() const
{
    return preServiceController().stopsLoopAtZero();
}

void LiveController::setStopsAnnouncementLoopAtZero(bool stops)
{
    preServiceController().setStopsLoopAtZero(stops);
}

bool LiveController::isAnnouncementLooping() const
{
    return preServiceController().isLooping();
}

// An empty optional and zero are different answers, so test for a value before doing arithmetic
// with the seconds.
std::optional<int> LiveController::secondsToNextAnnouncement() const
{
    return preServiceController().secondsToNext();
}

std::optional<int> LiveController::preServiceCountdownSeconds() const
{
    return preServiceController().countdownSeconds();
}

// Hands out a reference, not a copy; a caller that wants to keep the reason across later calls has
// to copy it.
const std::optional<QString>& LiveController::announcementStopReason() const
{
    return preServiceController().stopReason();
}

bool LiveController::canLoopAnnouncements() const
{
    return preServiceController().canLoop();
}

bool LiveController::isPreServiceCountdownRunning() const
{
    return preServiceController().isCountdownRunning();
}

void LiveController::startAnnouncementLoop()
{
    preServiceController().startLoop();
}

void LiveController::stopAnnouncementLoop(const std::optional<QString>& reason)
{
    preServiceController().stopLoop(reason);
}

// The bool is the countdown's own answer to the request. startAnnouncementLoop() returns nothing,
// so its callers have to ask isAnnouncementLooping() afterwards.
bool LiveController::startPreServiceCountdown()
{
    return preServiceController().startCountdown();
}

void LiveController::stopPreServiceCountdown()
{
    preServiceController().stopCountdown();
}

void LiveController::setPreServiceRunsTimer(bool runs)
{
    preServiceController().setRunsTimer(runs);
}

bool LiveController::preServiceHasTimer() const
{
    return preServiceController().hasTimer();
}

void LiveController::tickPreService()
{
    preServiceController().tick();
}

} // namespace vesperon
