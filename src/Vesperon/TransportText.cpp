#include "TransportText.h"

#include <MediaKit/MediaItem.h>


#include <algorithm>

namespace vesperon::TransportText {

QString remainingText(double durationSeconds, double currentSeconds)
{
    return QStringLiteral("-") + MediaItem::timecode(std::max(0.0, durationSeconds - currentSeconds));
}

bool remainingIsUrgent(double durationSeconds, double currentSeconds)
{
    return durationSeconds > 0 && durationSeconds - currentSeconds <= 10;
}

QString elapsedText(double currentSeconds)
{
    return MediaItem::timecode(currentSeconds);
}

double scrubMaximum(double durationSeconds)
{
    return std::max(1.0, durationSeconds);
}

bool scrubEnabled(double durationSeconds)
{
    return durationSeconds > 0;
}

QString endBehaviorLabel(MediaCue::EndBehavior behavior)
{
    switch (behavior) {
    case MediaCue::EndBehavior::loop:
        return QStringLiteral("반복");
    case MediaCue::EndBehavior::holdLastFrame:
        return QStringLiteral("마지막 프레임 유지");
    case MediaCue::EndBehavior::black:
        return QStringLiteral("블랙");
    }
    return {};
}

QString fitLabel(MediaCue::Fit fit)
{
    switch (fit) {
    case MediaCue::Fit::fill:
        return QStringLiteral("화면 채우기");
    case MediaCue::Fit::fit:
        return QStringLiteral("전체 보이기");
    case MediaCue::Fit::stretch:
        return QStringLiteral("비율 무시하고 늘이기");
    case MediaCue::Fit::actualSize:
        return QStringLiteral("원본 크기");
    }
    return {};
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
    return control == Control::endForeground || control == Control::clearBackground;
}

} // namespace vesperon::TransportText
