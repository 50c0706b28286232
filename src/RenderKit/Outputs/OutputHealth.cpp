/*
 * Grades frame rate, processor load and heat separately, then reports the worst grade. Each grader
 * checks its most severe limit first and falls through to fine, so input that gives no evidence
 * raises no alarm. label() and symbol() turn a grade into what is displayed.
 */
#include "OutputHealth.h"

#include <algorithm>

namespace vesperon::OutputHealths {

QString label(OutputHealth health)
{
    switch (health) {
    case OutputHealth::fine:
        return QStringLiteral("정상");
    case OutputHealth::watch:
        return QStringLiteral("주의");
    case OutputHealth::trouble:
        return QStringLiteral("문제");
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // when a new grade is not handled.
    return {};
}

QString symbol(OutputHealth health)
{
    switch (health) {
    case OutputHealth::fine:
        return QStringLiteral("checkmark.circle.fill");
    case OutputHealth::watch:
        return QStringLiteral("exclamationmark.circle.fill");
    case OutputHealth::trouble:
        return QStringLiteral("exclamationmark.triangle.fill");
    }
    return {};
}

OutputHealth frames(const std::optional<PlaybackReading>& reading)
{
    // NaN fails every comparison below, so a broken reading grades as no reading.
    // No frames while playing is a stall; no frames while paused says nothing.
    if (!reading || !(reading->nominalFrameRate > 1) || !(reading->framesPerSecond > 0 || reading->isPlaying))
        return OutputHealth::fine;
    // At a declared 30, 20 frames give 0.67 (trouble), 25 give 0.83 (watch) and 27 give 0.9
    // (fine).
    const double ratio = reading->framesPerSecond / reading->nominalFrameRate;
    if (ratio < 0.7)
        return OutputHealth::trouble;
    if (ratio < 0.9)
        return OutputHealth::watch;
    return OutputHealth::fine;
}

OutputHealth cpu(double fraction)
{
    // NaN fails both comparisons and grades as fine.
    if (fraction >= 0.9)
        return OutputHealth::trouble;
    if (fraction >= 0.7)
        return OutputHealth::watch;
    return OutputHealth::fine;
}

OutputHealth thermal(ThermalState state)
{
    switch (state) {
    case ThermalState::nominal:
        return OutputHealth::fine;
    case ThermalState::fair:
        return OutputHealth::watch;
    case ThermalState::serious:
    case ThermalState::critical:
        return OutputHealth::trouble;
    }
    return OutputHealth::fine;
}

OutputHealth overall(const std::optional<PlaybackReading>& reading, const SystemLoad& load)
{
    // std::max picks the worst because the enumerators ascend from good to bad; keep that order.
    return std::max({frames(reading), cpu(load.cpuFraction), thermal(load.thermal)});
}

} // namespace vesperon::OutputHealths
