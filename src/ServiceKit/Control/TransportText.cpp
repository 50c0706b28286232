/*
 * Formats the times and labels of the media transport and tells which of its controls may act,
 * from values the caller passes in. Nothing is stored, so the time texts and the urgency have to
 * be asked for again as playback moves on.
 */
#include "TransportText.h"

#include <MediaKit/MediaBin/MediaItem.h>

#include <algorithm>

namespace vesperon::TransportText {

QString remainingText(double durationSeconds, double currentSeconds)
{
    return QStringLiteral("-") + MediaItem::timecode(std::max(0.0, durationSeconds - currentSeconds));
}

bool remainingIsUrgent(double durationSeconds, double currentSeconds)
{
    // Without the first test an unknown length of 0 would look urgent at once. A 180-second medium
    // turns urgent at 170 seconds, and one of 8 seconds is urgent from its start.
    return durationSeconds > 0 && durationSeconds - currentSeconds <= 10;
}

QString elapsedText(double currentSeconds)
{
    return MediaItem::timecode(currentSeconds);
}

double scrubMaximum(double durationSeconds)
{
    // Keeps the range from collapsing to nothing while the length is 0.
    return std::max(1.0, durationSeconds);
}

bool scrubEnabled(double durationSeconds)
{
    return durationSeconds > 0;
}

// The menu labels are the song layer's, so the transport and the cue editor agree.
QString endBehaviorLabel(MediaCue::EndBehavior behavior)
{
    return EndBehaviors::label(behavior);
}

QString fitLabel(MediaCue::Fit fit)
{
    return Fits::label(fit);
}

QList<MediaCue::EndBehavior> endBehaviors()
{
    return {MediaCue::EndBehavior::loop, MediaCue::EndBehavior::holdLastFrame, MediaCue::EndBehavior::black};
}

QList<MediaCue::Fit> fits()
{
    return {MediaCue::Fit::fill, MediaCue::Fit::fit, MediaCue::Fit::stretch, MediaCue::Fit::actualSize};
}

QString fileName(const std::optional<MediaCue>& cue)
{
    if (!cue)
        return {};
    return cue->url.fileName();
}

QString muteTooltip(bool isMuted)
{
    return isMuted ? QStringLiteral("소리 켜기") : QStringLiteral("음소거");
}

bool refusedWhileLocked(Control control)
{
    // Names the refused controls, so one added to the enum stays allowed until listed here.
    return control == Control::endForeground || control == Control::clearBackground;
}

} // namespace vesperon::TransportText
