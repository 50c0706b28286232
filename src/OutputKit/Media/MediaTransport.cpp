/*
 * Relays each playback command to the target views in turn and reads its answers from the primary
 * view alone. The primary is not added to the targets, so commands reach it only if the caller
 * lists it there too.
 */
#include "MediaTransport.h"

#include <set>

namespace vesperon {

// The views are borrowed, not owned. The primary may be null, but every target is dereferenced
// unchecked and must be a live view.
MediaTransport::MediaTransport(QList<AudienceDisplayView*> targets, AudienceDisplayView* primary)
    : m_targets(std::move(targets)), m_primary(primary)
{
}

void MediaTransport::pause()
{
    for (AudienceDisplayView* view : m_targets)
        view->pauseBackground();
}

void MediaTransport::resume()
{
    for (AudienceDisplayView* view : m_targets)
        view->resumeMedia();
}

void MediaTransport::restart()
{
    for (AudienceDisplayView* view : m_targets)
        view->restartMedia();
}

void MediaTransport::seek(double seconds)
{
    for (AudienceDisplayView* view : m_targets)
        view->seekMedia(seconds);
}

void MediaTransport::setMuted(bool muted)
{
    for (AudienceDisplayView* view : m_targets)
        view->setMediaMuted(muted);
}

void MediaTransport::setVolume(double volume)
{
    for (AudienceDisplayView* view : m_targets)
        view->setMediaVolume(volume);
}

void MediaTransport::setFit(MediaCue::Fit fit)
{
    for (AudienceDisplayView* view : m_targets)
        view->setMediaFit(fit);
}

std::optional<MediaCue> MediaTransport::primaryCue() const
{
    // An empty result covers both a missing primary and a primary without a cue, so the getters
    // below need only one check.
    return m_primary ? m_primary->mediaCue() : std::nullopt;
}

bool MediaTransport::isMuted() const
{
    const std::optional<MediaCue> cue = primaryCue();
    return cue ? cue->isMuted : true;
}

double MediaTransport::volume() const
{
    const std::optional<MediaCue> cue = primaryCue();
    return cue ? cue->volume : 1.0;
}

MediaCue::Fit MediaTransport::fit() const
{
    const std::optional<MediaCue> cue = primaryCue();
    return cue ? cue->fit : MediaCue::Fit::fit;
}

bool MediaTransport::hasPlayableMedia() const
{
    return m_primary && m_primary->hasPlayableMedia();
}

QList<double> MediaTransport::stillSizes(const QList<AudienceDisplayView*>& views)
{
    // The set orders sizes ascending and merges only exactly equal doubles: 1920, 1280, 1920
    // becomes 1280, 1920.
    std::set<double> sizes;
    for (const AudienceDisplayView* view : views)
        sizes.insert(view->stillPixelSize());
    return QList<double>(sizes.begin(), sizes.end());
}

} // namespace vesperon
