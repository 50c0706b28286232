/*
 * Turns each media call into a call on the object that mediaPart() returns. That function is
 * virtual and asked anew every time, so the deriving class decides which object answers and
 * nothing is kept here that could go stale. It is also pure virtual in this class, so these
 * methods must not be called while the base is being constructed or destroyed. Lock checks, stored
 * settings and the cues themselves are handled behind the call.
 */
#include "LiveMediaFace.h"

#include "MediaOnAir.h"

#include <utility>

namespace vesperon {

// Null is allowed: the part tests its settings pointer before each use, and without one it builds
// cues from their defaults and remembers no adjustments.
void LiveMediaFace::setMediaSettings(MediaSettings* settings)
{
    mediaPart().setMediaSettings(settings);
}

void LiveMediaFace::setBackground(const MediaItem& item)
{
    mediaPart().setBackground(item);
}

void LiveMediaFace::stageBackground(const MediaItem& item)
{
    mediaPart().stageBackground(item);
}

void LiveMediaFace::stageMedia(const MediaItem& item, MediaCue::EndBehavior endBehavior)
{
    mediaPart().stageMedia(item, endBehavior);
}

void LiveMediaFace::showMedia(const MediaItem& item, MediaCue::EndBehavior endBehavior)
{
    mediaPart().showMedia(item, endBehavior);
}

void LiveMediaFace::clearMediaUnlessLocked(MediaOnAir::Layer layer)
{
    mediaPart().clearMediaUnlessLocked(layer);
}

// A reference, not a copy: a later change of background can alter or empty what the caller is
// looking at.
const std::optional<MediaCue>& LiveMediaFace::backgroundMedia() const
{
    return mediaPart().backgroundMedia();
}

const std::optional<MediaCue>& LiveMediaFace::foregroundMedia() const
{
    return mediaPart().foregroundMedia();
}

const std::optional<MediaCue>& LiveMediaFace::stagedBackground() const
{
    return mediaPart().stagedBackground();
}

const std::optional<MediaCue>& LiveMediaFace::stagedMedia() const
{
    return mediaPart().stagedMedia();
}

std::optional<MediaCue> LiveMediaFace::mediaOnAir() const
{
    return mediaPart().mediaOnAir();
}

bool LiveMediaFace::mediaOnAirIsVideo() const
{
    return mediaPart().mediaOnAirIsVideo();
}

// relocate() returns true on every call, so the result does not tell whether a cue's file was
// moved.
bool LiveMediaFace::relocateMedia(const MediaRelocation& relocation)
{
    return mediaPart().relocate(relocation);
}

double LiveMediaFace::mediaCurrentTime() const
{
    return mediaPart().mediaCurrentTime();
}

double LiveMediaFace::mediaDuration() const
{
    return mediaPart().mediaDuration();
}

bool LiveMediaFace::isMediaPlaying() const
{
    return mediaPart().isMediaPlaying();
}

const QString& LiveMediaFace::mediaRefusal() const
{
    return mediaPart().mediaRefusal();
}

void LiveMediaFace::togglePlayPause()
{
    mediaPart().togglePlayPause();
}

void LiveMediaFace::toggleMute()
{
    mediaPart().toggleMute();
}

void LiveMediaFace::setMediaVolume(double volume)
{
    mediaPart().setMediaVolume(volume);
}

void LiveMediaFace::seekMedia(double seconds)
{
    mediaPart().seekMedia(seconds);
}

void LiveMediaFace::restartMedia()
{
    mediaPart().restartMedia();
}

// Asked of the transport at the moment of the call, not read from the stored cue.
bool LiveMediaFace::mediaIsMuted() const
{
    return mediaPart().mediaIsMuted();
}

double LiveMediaFace::mediaVolume() const
{
    return mediaPart().mediaVolume();
}

void LiveMediaFace::setForegroundEndBehavior(MediaCue::EndBehavior behavior)
{
    mediaPart().setForegroundEndBehavior(behavior);
}

void LiveMediaFace::setMediaFit(MediaCue::Fit fit)
{
    mediaPart().setMediaFit(fit);
}

} // namespace vesperon
