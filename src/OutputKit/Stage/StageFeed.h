#pragma once

#include "StagePanel.h"

#include <Platform/Core/EnumTable.h>
#include <RenderKit/Clock/ClockState.h>
#include <RenderKit/Stage/StageLayout.h>
#include <SongKit/Values/MediaCue.h>

#include <QDateTime>
#include <QString>

#include <optional>

namespace vesperon {

// Everything the stage display shows at one moment: the layout in force, the
// current and next panels, the live slide's notes, the notice for the stage,
// the clock settings, whether the captured window shows in place of the
// current lyric and, for readers that cannot show the relayed video (the
// phone remote), the video on air while nothing else is current. Built by
// the output window controller from the state on air; every stage window
// draws the same value. Plain value; its pictures are immutable, so a copy
// may go to any thread.
struct StageFeed {
    using Panel = StagePanel;
    enum class CountdownTone { normal, warning, over };

    StageLayout layout;
    Panel current;
    Panel next;
    QString notes;
    QString message;
    ClockState clock;
    std::optional<MediaCue> videoOnAir;
    // The captured window is on air and the output neither black nor cleared.
    bool showsCapture = false;

    bool operator==(const StageFeed&) const = default;

    StageContent content() const { return {current, next, notes, message}; }
    CountdownTone countdownTone(const QDateTime& now) const { return toneOf(clock, now); }
    // The time left (paused remainder, else target − now): none → normal,
    // ≤ 0 s → over, ≤ 60 s → warning. Whether the countdown is shown is not asked.
    static CountdownTone toneOf(const ClockState& clock, const QDateTime& now);
};

namespace CountdownTones {
inline constexpr auto table = makeEnumTable<StageFeed::CountdownTone>({
    {StageFeed::CountdownTone::normal, "normal"},
    {StageFeed::CountdownTone::warning, "warning"},
    {StageFeed::CountdownTone::over, "over"},
});
} // namespace CountdownTones

} // namespace vesperon
