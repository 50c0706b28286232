/*
 * Passes the announcement loop and countdown calls of the live controller on to the
 * PreServiceController that preServiceController() returns, under longer names and without checks
 * of its own, so ranges and refusals are decided there.
 */
#include "LivePreServiceFace.h"

#include "PreServiceController.h"

#include <utility>

namespace vesperon {

int LivePreServiceFace::announcementLoopInterval() const
{
    return preServiceController().loopInterval();
}

// Also acts on a loop already running: its next step is counted again from the last one.
void LivePreServiceFace::setAnnouncementLoopInterval(int seconds)
{
    preServiceController().setLoopInterval(seconds);
}

PreServiceController::CountdownMode LivePreServiceFace::preServiceCountdownMode() const
{
    return preServiceController().countdownMode();
}

void LivePreServiceFace::setPreServiceCountdownMode(PreServiceController::CountdownMode mode)
{
    preServiceController().setCountdownMode(mode);
}

int LivePreServiceFace::preServiceTargetHour() const
{
    return preServiceController().targetHour();
}

void LivePreServiceFace::setPreServiceTargetHour(int hour)
{
    preServiceController().setTargetHour(hour);
}

int LivePreServiceFace::preServiceTargetMinute() const
{
    return preServiceController().targetMinute();
}

void LivePreServiceFace::setPreServiceTargetMinute(int minute)
{
    preServiceController().setTargetMinute(minute);
}

int LivePreServiceFace::preServiceDurationMinutes() const
{
    return preServiceController().durationMinutes();
}

void LivePreServiceFace::setPreServiceDurationMinutes(int minutes)
{
    preServiceController().setDurationMinutes(minutes);
}

bool LivePreServiceFace::stopsAnnouncementLoopAtZero() const
{
    return preServiceController().stopsLoopAtZero();
}

void LivePreServiceFace::setStopsAnnouncementLoopAtZero(bool stops)
{
    preServiceController().setStopsLoopAtZero(stops);
}

bool LivePreServiceFace::isAnnouncementLooping() const
{
    return preServiceController().isLooping();
}

// Empty while no loop runs; otherwise whole seconds rounded up, so 0 means the step is due.
std::optional<int> LivePreServiceFace::secondsToNextAnnouncement() const
{
    return preServiceController().secondsToNext();
}

std::optional<int> LivePreServiceFace::preServiceCountdownSeconds() const
{
    return preServiceController().countdownSeconds();
}

// Refers to the part's field, so the text changes when a later start clears it or a later stop
// sets it.
const std::optional<QString>& LivePreServiceFace::announcementStopReason() const
{
    return preServiceController().stopReason();
}

bool LivePreServiceFace::canLoopAnnouncements() const
{
    return preServiceController().canLoop();
}

bool LivePreServiceFace::isPreServiceCountdownRunning() const
{
    return preServiceController().isCountdownRunning();
}

// Starts no loop without open slides or under the output lock; ask isAnnouncementLooping() for the
// outcome.
void LivePreServiceFace::startAnnouncementLoop()
{
    preServiceController().startLoop();
}

// An empty optional stops the loop and clears the reason kept before.
void LivePreServiceFace::stopAnnouncementLoop(const std::optional<QString>& reason)
{
    preServiceController().stopLoop(reason);
}

// False when no target time could be made or the countdown is not on the clock afterwards.
bool LivePreServiceFace::startPreServiceCountdown()
{
    return preServiceController().startCountdown();
}

void LivePreServiceFace::stopPreServiceCountdown()
{
    preServiceController().stopCountdown();
}

void LivePreServiceFace::setPreServiceRunsTimer(bool runs)
{
    preServiceController().setRunsTimer(runs);
}

bool LivePreServiceFace::preServiceHasTimer() const
{
    return preServiceController().hasTimer();
}

// Does one round of the timer's work at once, for callers that have switched the timer off.
void LivePreServiceFace::tickPreService()
{
    preServiceController().tick();
}

} // namespace vesperon
