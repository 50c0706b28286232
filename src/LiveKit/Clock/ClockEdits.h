#pragma once

#include <RenderKit/Clock/ClockState.h>

#include <QDateTime>
#include <QString>

#include <optional>

namespace vesperon::ClockEdits {

// The countdown changes of the clock panel and of TAKE as pure functions of a
// clock value, so that each change reaches the outputs as one whole value.
// A countdown runs with a target and no paused remainder, is paused with a
// remainder, and waits to start with a remainder and no target.

// now + seconds, to the millisecond.
QDateTime after(const QDateTime& now, double seconds);

// Waiting at its full length: no target, no label, shown.
ClockState waitingCountdown(ClockState clock, double seconds);
// Running from now for the given seconds: no remainder, no label, shown.
ClockState runningCountdown(ClockState clock, double seconds, const QDateTime& now);
// Frozen at what is left (negative once the target has passed; the same
// remainder again when already paused); none without a countdown.
std::optional<ClockState> pausedCountdown(ClockState clock, const QDateTime& now);
// Running again for the paused remainder; none when not paused.
std::optional<ClockState> resumedCountdown(ClockState clock, const QDateTime& now);
// Countdown off, target, remainder and label gone.
ClockState stoppedCountdown(ClockState clock);
// Running to a moment with a label (the pre-service countdown).
ClockState countdownUntil(ClockState clock, const QDateTime& target, const QString& label);
// A staged clock as it goes on air: a waiting or paused countdown it shows starts now.
ClockState takenLive(ClockState clock, const QDateTime& now);

} // namespace vesperon::ClockEdits
