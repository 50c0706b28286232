/*
 * Sorts the time left on a clock into the tone its countdown is drawn in.
 */
#include "StageFeed.h"

namespace vesperon {

StageFeed::CountdownTone StageFeed::toneOf(const ClockState& clock, const QDateTime& now)
{
    const std::optional<double> left = clock.remaining(now);
    if (!left)
        return CountdownTone::normal;
    // Has to come before the 60 s test, which 0 or less would also pass. So 60 is a warning and 61
    // is normal.
    if (*left <= 0)
        return CountdownTone::over;
    if (*left <= 60)
        return CountdownTone::warning;
    return CountdownTone::normal;
}

namespace CountdownTones {

} // namespace CountdownTones

} // namespace vesperon
