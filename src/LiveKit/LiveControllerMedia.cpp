/*
 * Sends media calls to m_media, which keeps the background, the foreground and a staged
 * counterpart of each. Staging and showing are separate calls, and nothing in this layer carries a
 * staged cue on air. The transport calls for play, seek, mute and volume take no cue or layer, so
 * it is MediaOnAir that settles which media they act on.
 */
#include "LiveController.h"

#include "MediaOnAir.h"

#include <utility>

namespace vesperon {

// Media on air and staged: the controller's face, handed to the part that keeps it.

void LiveController::setMediaSettings(MediaSettings* settings)
{
    // Passes a raw pointer on, which transfers no ownership by type; the settings object is not
    // deleted or copied here.
    m_media->setMediaSettings(settings);
}

void LiveController::setBackground(const MediaItem& item)
{
    m_media->setBackground(item);
}

void LiveController::stageBackground(const MediaItem& item)
{
    m_media->stageBackground(item);
}

// Same arguments as showMedia(), so swapping the two compiles without complaint; check the name
// when changing a caller.
void LiveController::stageMedia(const MediaItem& item, MediaCue::EndBehavior endBehavior)
{
    m_media->stageMedia(item, endBehavior);
}

void LiveController::showMedia(const MediaItem& item, MediaCue::EndBehavior endBehavior)
{
    m_media->showMedia(item, endBehavior);
}

void LiveController::clearMediaUnlessLocked(MediaOnAir::Layer layer)
{
    m_media->clearMediaUnlessLocked(layer);
}

const std::optional<MediaCue>& LiveController::backgroundMedia() const
{
    return m_media->backgroundMedia();
}

const std::optional<MediaCue>& LiveController::foregroundMedia() const
{
    return m_media->foregroundMedia();
}

const std::optional<MediaCue>& LiveController::stagedBackground() const
{
    return m_media->stagedBackground();
}

const std::optional<MediaCue>& LiveController::stagedMedia() const
{
    return m_media->stagedMedia();
}

// Returned by value, unlike the four getters above that return references, so the caller holds its
// own copy of the cue.
std::optional<MediaCue> LiveController::mediaOnAir() const
{
    return m_media->mediaOnAir();
}

bool LiveController::mediaOnAirIsVideo() const
{
    return m_media->mediaOnAirIsVideo();
}

bool LiveController::relocateMedia(const MediaRelocation& relocation)
{
    return m_media->relocate(relocation);
}

double LiveController::mediaCurrentTime() const
{
    return m_media->mediaCurrentTime();
}

double LiveController::mediaDuration() const
{
    return m_media->mediaDuration();
}

bool LiveController::isMediaPlaying() const
{
    return m_media->isMediaPlaying();
}

const QString& LiveController::mediaRefusal() const
{
    return m_media->mediaRefusal();
}

// A toggle depends on the state at the time of the call. To reach a known state, read
// isMediaPlaying() first; toggleMute() pairs with mediaIsMuted() in the same way.
void LiveController::togglePlayPause()
{
    m_media->togglePlayPause();
}

void LiveController::toggleMute()
{
    m_media->toggleMute();
}

// Handed on with no clamping at this level.
void LiveController::setMediaVolume(double volume)
{
    m_media->setMediaVolume(volume);
}

void LiveController::seekMedia(double seconds)
{
    m_media->seekMedia(seconds);
}

void LiveController::restartMedia()
{
    m_media->restartMedia();
}

bool LiveController::mediaIsMuted() const
{
    return m_media->mediaIsMuted();
}

double LiveController::mediaVolume() const
{
    return m_media->mediaVolume();
}

void LiveController::setForegroundEndBehavior(MediaCue::EndBehavior behavior)
{
    m_media->setForegroundEndBehavior(behavior);
}

void LiveController::setMediaFit(MediaCue::Fit fit)
{
    m_media->setMediaFit(fit);
}

} // namespace vesperon
