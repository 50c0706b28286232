/*
 * Grades a countdown by its remaining time and converts that grade to a word and back through one
 * shared table.
 */
#include "StageFeed.h"

namespace vesperon {

StageFeed::CountdownTone StageFeed::toneOf(const ClockState& clock, const QDateTime& now)
{
    const std::optional<double> left = clock.remaining(now);
    if (!left)
        return CountdownTone::normal;
    // Tested before the 60 limit, which 0 would pass too; exactly 60 is a warning, 60.5 is normal.
    if (*left <= 0)
        return CountdownTone::over;
    if (*left <= 60)
        return CountdownTone::warning;
    return CountdownTone::normal;
}

namespace CountdownTones {

QString toString(StageFeed::CountdownTone tone)
{
    return table.word(tone);
}

std::optional<StageFeed::CountdownTone> fromString(const QString& raw)
{
    return table.fromWord(raw);
}

} // namespace CountdownTones

} // namespace vesperon
