/*
 * Each edit takes the clock by value, changes the copy and returns it, so the caller's clock is
 * untouched until it assigns the result. The current time is passed in, never read here, which
 * makes a result depend on the arguments alone. An empty result means there was nothing to pause
 * or resume.
 */
#include "ClockEdits.h"

#include <cmath>

namespace vesperon::ClockEdits {

QDateTime after(const QDateTime& now, double seconds)
{
    // 90.5 seconds add 90500 ms; a negative length gives a moment before now.
    return now.addMSecs(std::llround(seconds * 1000.0));
}

ClockState waitingCountdown(ClockState clock, double seconds)
{
    clock.countdownTarget.reset();
    clock.countdownLabel.reset();
    clock.pausedRemaining = seconds;
    clock.showsCountdown = true;
    return clock;
}

ClockState runningCountdown(ClockState clock, double seconds, const QDateTime& now)
{
    clock.pausedRemaining.reset();
    clock.countdownLabel.reset();
    clock.countdownTarget = after(now, seconds);
    clock.showsCountdown = true;
    return clock;
}

std::optional<ClockState> pausedCountdown(ClockState clock, const QDateTime& now)
{
    // The target is kept while paused, so computing the remainder again here would let a frozen
    // countdown go on shrinking.
    if (clock.pausedRemaining)
        return clock;
    if (!clock.countdownTarget)
        return std::nullopt;
    // A target 90 seconds ahead leaves 90.0, one passed 5 seconds ago leaves -5.0.
    clock.pausedRemaining = double(now.msecsTo(*clock.countdownTarget)) / 1000.0;
    return clock;
}

std::optional<ClockState> resumedCountdown(ClockState clock, const QDateTime& now)
{
    if (!clock.pausedRemaining)
        return std::nullopt;
    const double remaining = *clock.pausedRemaining;
    clock.pausedRemaining.reset();
    clock.countdownTarget = after(now, remaining);
    return clock;
}

ClockState stoppedCountdown(ClockState clock)
{
    clock.countdownTarget.reset();
    clock.pausedRemaining.reset();
    clock.showsCountdown = false;
    clock.countdownLabel.reset();
    return clock;
}

ClockState countdownUntil(ClockState clock, const QDateTime& target, const QString& label)
{
    clock.pausedRemaining.reset();
    clock.countdownTarget = target;
    clock.countdownLabel = label;
    clock.showsCountdown = true;
    return clock;
}

ClockState takenLive(ClockState clock, const QDateTime& now)
{
    // A countdown that is not shown keeps its remainder and does not start.
    if (clock.showsCountdown && clock.pausedRemaining) {
        clock.countdownTarget = after(now, *clock.pausedRemaining);
        clock.pausedRemaining.reset();
    }
    return clock;
}

} // namespace vesperon::ClockEdits
