/*
 * Answers what a record draws and whether two records draw the same slide, background or
 * foreground. The answers are computed from the fields on each call, with nothing cached, so a
 * changed flag takes effect at once.
 */
#include "OutputState.h"

#include <SongKit/Model/Slide.h>

namespace vesperon {

const OutputState OutputState::empty{};

bool OutputState::drawsMessage() const
{
    return !isBlack && message.isShowing() && MessageDestinations::reachesAudience(message.destination);
}

QString OutputState::stageMessage() const
{
    // isBlack is deliberately not tested here, unlike in drawsMessage().
    if (!message.isShowing() || !MessageDestinations::reachesStage(message.destination))
        return {};
    return message.drawnText();
}

std::optional<MediaCue> OutputState::transportMedia() const
{
    return foregroundMedia ? foregroundMedia : backgroundMedia;
}

std::optional<QUrl> OutputState::backgroundURL() const
{
    if (!backgroundMedia)
        return std::nullopt;
    return backgroundMedia->url;
}

void OutputState::setBackgroundURL(const std::optional<QUrl>& url)
{
    if (url)
        backgroundMedia = MediaCue::background(*url);
    else
        backgroundMedia.reset();
}

bool OutputState::showsSameSlide(const OutputState& previous) const
{
    // Two records without slide text match even if their hidden slides differ. Past both checks
    // neither slide pointer is null, which the dereferences below need.
    if (!drawsSlideText())
        return !previous.drawsSlideText();
    if (!previous.drawsSlideText())
        return false;
    // Records published without a new slide share the copy that is on air.
    if (slide == previous.slide)
        return true;
    // The uuid settles most changes before the costlier comparison of the full content.
    if (slide->uuid != previous.slide->uuid)
        return false;
    return *slide == *previous.slide;
}

bool OutputState::hasSameBackground(const OutputState& previous) const
{
    return backgroundMedia == previous.backgroundMedia;
}

bool OutputState::hasSameForeground(const OutputState& previous) const
{
    return foregroundMedia == previous.foregroundMedia;
}

} // namespace vesperon
