/*
 * Keeps the background and foreground cues, on air and staged, and turns the operator's media
 * commands into changes of them. A command builds a cue from an item and its stored settings and
 * records it through m_changes; the hooks supply the output lock, the batching and the push to the
 * outputs. Play time, duration and play state flow the other way: a timer reads them from the
 * transport while a video is on air.
 */
#include "MediaOnAir.h"

#include <LiveKit/Outputs/OutputTransport.h>

#include <MediaKit/MediaBin/MediaSettings.h>
#include <Platform/Log/Assert.h>

namespace vesperon {

namespace {

// Four readings a second while a video is on air.
constexpr int kTransportPollMs = 250;

} // namespace

// The transport must outlive this object, because the destructor still writes to its callbacks.
MediaOnAir::MediaOnAir(OutputTransport& transport, LiveChanges& changes, Hooks hooks)
    : m_transport(transport), m_changes(changes), m_hooks(std::move(hooks))
{
    // The five hooks are called later without a test for being set, so a missing one should show
    // up here and not at the first command that needs it.
    VESPERON_ASSERT(m_hooks.pushOutput && m_hooks.refusedByLock && m_hooks.batch && m_hooks.dropOtherStaged &&
                    m_hooks.clearForMedia);
    m_transportPoll.setInterval(kTransportPollMs);
    m_transportPoll.setTimerType(Qt::PreciseTimer);
    // The timer is also the context object, so the connection and any queued pass end with it and
    // cannot call into a destroyed owner.
    QObject::connect(&m_transportPoll, &QTimer::timeout, &m_transportPoll, [this] { pollTransport(); });
    // The transport reads its callback when a medium ends, so taking it back
    // in the destructor is enough to keep a late end from reaching here.
    m_transport.onMediaEndedRequestingBlack = [this] { handleMediaEndedBlack(); };
    // The message stays until a cue with another file goes on air or a newer message replaces it.
    m_transport.onMediaRefused = [this](const QString& message) {
        const LiveChanges::Settle settle(m_changes);
        m_changes.assign(m_mediaRefusal, message, transportGroup);
    };
}

MediaOnAir::~MediaOnAir()
{
    m_transport.onMediaEndedRequestingBlack = nullptr;
    m_transport.onMediaRefused = nullptr;
}

// MARK: operations

void MediaOnAir::setBackground(const MediaItem& item)
{
    const LiveChanges::Settle settle(m_changes);
    if (m_hooks.refusedByLock())
        return;
    if (item.kind == MediaCue::Kind::audio)
        return;
    // As when staged: the loop's duration and the still's picture are read off
    // this thread, so the outputs find them ready instead of probing the file.
    prewarm(item.url);
    const MediaCue cue = backgroundCue(item);
    // The foreground has to go as well: left in place, it would still count as the medium on air
    // in mediaOnAir() and hide the new background there.
    m_hooks.batch([this, &cue] {
        setBackgroundMedia(cue);
        setForegroundMedia(std::nullopt);
    });
}

// Staging leaves the cues on air alone, so the lock is not asked. Unlike stageMedia(), this does
// not call dropOtherStaged().
void MediaOnAir::stageBackground(const MediaItem& item)
{
    if (item.kind == MediaCue::Kind::audio)
        return;
    const LiveChanges::Settle settle(m_changes);
    setStagedBackground(backgroundCue(item));
    prewarm(item.url);
}

void MediaOnAir::stageMedia(const MediaItem& item, MediaCue::EndBehavior endBehavior)
{
    if (item.kind == MediaCue::Kind::audio)
        return;
    const LiveChanges::Settle settle(m_changes);
    setStagedMedia(foregroundCue(item, endBehavior));
    m_hooks.dropOtherStaged();
    prewarm(item.url);
}

void MediaOnAir::showMedia(const MediaItem& item, MediaCue::EndBehavior endBehavior)
{
    const LiveChanges::Settle settle(m_changes);
    if (m_hooks.refusedByLock())
        return;
    if (item.kind == MediaCue::Kind::audio)
        return;
    m_hooks.batch([&] {
        setForegroundMedia(foregroundCue(item, endBehavior));
        m_hooks.clearForMedia();
    });
}

// Under the output lock the ended cue stays stored and nothing is pushed: the lock also holds
// against changes the operator did not ask for.
void MediaOnAir::handleMediaEndedBlack()
{
    const LiveChanges::Settle settle(m_changes);
    if (m_hooks.refusedByLock())
        return;
    setForegroundMedia(std::nullopt);
    m_hooks.pushOutput(true);
}

// Clears one layer only. Clearing the background under a foreground leaves mediaOnAir() as it was,
// and clearing the foreground uncovers the background.
void MediaOnAir::clearMediaUnlessLocked(Layer layer)
{
    const LiveChanges::Settle settle(m_changes);
    if (m_hooks.refusedByLock())
        return;
    if (layer == Layer::background)
        setBackgroundMedia(std::nullopt);
    else
        setForegroundMedia(std::nullopt);
    m_hooks.pushOutput(true);
}

// MARK: cues

MediaCue MediaOnAir::backgroundCue(const MediaItem& item) const
{
    MediaCue cue = MediaCue::background(item.url);
    if (m_mediaSettings) {
        // A background always loops: a stored end behaviour is not used.
        if (const std::optional<MediaSettings::Entry> entry = m_mediaSettings->entry(item.url)) {
            // Fit and mute are separate optionals, so an entry that stores only mute leaves the
            // cue's default fit alone.
            if (entry->fit)
                cue.fit = *entry->fit;
            if (entry->isMuted)
                cue.isMuted = *entry->isMuted;
        }
    }
    return cue;
}

MediaCue MediaOnAir::foregroundCue(const MediaItem& item, MediaCue::EndBehavior endBehavior) const
{
    MediaCue cue = MediaCue::standalone(item.url);
    cue.endBehavior = endBehavior;
    // Applied last, so the stored settings work on a cue that already carries the caller's end
    // behaviour.
    return m_mediaSettings ? m_mediaSettings->apply(cue) : cue;
}

void MediaOnAir::prewarm(const QUrl& url)
{
    m_transport.prewarm(url);
}

void MediaOnAir::setBackgroundMedia(const std::optional<MediaCue>& cue)
{
    // Must run before the assignment: it compares the stored cue with the new one, and afterwards
    // the two would be equal and an old refusal would stay.
    forgetRefusalUnlessSameFile(m_backgroundMedia, cue);
    m_changes.assign(m_backgroundMedia, cue, onAirGroup);
}

void MediaOnAir::setForegroundMedia(const std::optional<MediaCue>& cue)
{
    forgetRefusalUnlessSameFile(m_foregroundMedia, cue);
    m_changes.assign(m_foregroundMedia, cue, onAirGroup);
}

// Going from a.mp4 to b.mp4, or from nothing to a.mp4, clears the message. Storing a.mp4 again
// with another mute keeps it, and so does clearing the layer.
void MediaOnAir::forgetRefusalUnlessSameFile(const std::optional<MediaCue>& before,
                                             const std::optional<MediaCue>& after)
{
    // Adjusting the medium on air (mute, fit) stores its cue again: that is no new file.
    if (after && (!before || before->url != after->url))
        m_changes.assign(m_mediaRefusal, QString(), transportGroup);
}

void MediaOnAir::setStagedBackground(const std::optional<MediaCue>& cue)
{
    m_changes.assign(m_stagedBackground, cue, stagingGroup);
}

void MediaOnAir::setStagedMedia(const std::optional<MediaCue>& cue)
{
    m_changes.assign(m_stagedMedia, cue, stagingGroup);
}

// With a.mp4 as background and b.mp4 as foreground the answer is b.mp4; once the foreground is
// cleared it is a.mp4, and with both empty there is none.
std::optional<MediaCue> MediaOnAir::mediaOnAir() const
{
    return m_foregroundMedia ? m_foregroundMedia : m_backgroundMedia;
}

bool MediaOnAir::mediaOnAirIsVideo() const
{
    const std::optional<MediaCue> media = mediaOnAir();
    return media && media->kind == MediaCue::Kind::video;
}

// Stricter than mediaOnAirIsVideo(): a video cue with no playback target in the transport gives
// false.
bool MediaOnAir::isVideoOnAir() const
{
    return mediaOnAirIsVideo() && m_transport.hasPlaybackTarget();
}

// With nothing on air this would store a background, so callers first make sure that mediaOnAir()
// holds a cue.
void MediaOnAir::setMediaOnAir(const MediaCue& cue)
{
    if (m_foregroundMedia)
        setForegroundMedia(cue);
    else
        setBackgroundMedia(cue);
}

bool MediaOnAir::relocate(const MediaRelocation& relocation)
{
    // Replaces only the address and keeps fit, mute and volume. Empty cues, addresses that are not
    // local files, and files the relocation has no new path for come back unchanged.
    const auto moved = [&relocation](const std::optional<MediaCue>& cue) -> std::optional<MediaCue> {
        if (!cue || !cue->url.isLocalFile())
            return cue;
        const std::optional<QString> path = relocation(cue->url.toLocalFile());
        if (!path)
            return cue;
        MediaCue result = *cue;
        result.url = QUrl::fromLocalFile(*path);
        return result;
    };
    const LiveChanges::Settle settle(m_changes);
    setBackgroundMedia(moved(m_backgroundMedia));
    setForegroundMedia(moved(m_foregroundMedia));
    setStagedMedia(moved(m_stagedMedia));
    setStagedBackground(moved(m_stagedBackground));
    // Only the addresses changed: nothing to fade.
    m_hooks.pushOutput(false);
    return true;
}

// MARK: transport

void MediaOnAir::followOnAir()
{
    if (mediaOnAirIsVideo()) {
        // Repeated calls during a video end here, so they neither restart the interval nor queue
        // another first pass.
        if (m_transportPoll.isActive())
            return;
        m_transportPoll.start();
        // The first pass runs as soon as the current operation has finished.
        QMetaObject::invokeMethod(
            &m_transportPoll, [this] { pollTransport(); }, Qt::QueuedConnection);
        return;
    }
    // Stopping the timer also protects the zeros below: a pass still in the queue finds it idle
    // and writes no old reading over them.
    m_transportPoll.stop();
    m_changes.assign(m_mediaCurrentTime, 0.0, transportGroup);
    m_changes.assign(m_mediaDuration, 0.0, transportGroup);
    m_changes.assign(m_isMediaPlaying, false, transportGroup);
}

void MediaOnAir::pollTransport()
{
    // A pass queued before polling stopped finds the timer idle and ends.
    if (!m_transportPoll.isActive())
        return;
    const LiveChanges::Settle settle(m_changes);
    // Without a position the last time and duration stay as they are; the play state is read
    // either way.
    if (const std::optional<OutputTransport::PlaybackPosition> position = m_transport.mediaPlaybackPosition()) {
        m_changes.assign(m_mediaCurrentTime, position->currentSeconds, transportGroup);
        m_changes.assign(m_mediaDuration, position->durationSeconds, transportGroup);
    }
    m_changes.assign(m_isMediaPlaying, m_transport.isMediaPlaying(), transportGroup);
}

// MARK: adjustments

void MediaOnAir::togglePlayPause()
{
    // Decided by the last stored play state. The new state is then read back, not assumed to be
    // the opposite, so a resume that starts nothing leaves the flag false.
    if (m_isMediaPlaying)
        m_transport.pauseMedia();
    else
        m_transport.resumeMedia();
    m_changes.assign(m_isMediaPlaying, m_transport.isMediaPlaying(), transportGroup);
}

void MediaOnAir::toggleMute()
{
    // Read from what is heard, so that the toggle follows the foreground medium.
    const bool muted = !m_transport.mediaIsMuted();
    // Sent before the check for a cue, so the transport gets the mute even with nothing on air;
    // only the cue and the remembered setting are skipped then.
    m_transport.setMediaMuted(muted);
    std::optional<MediaCue> cue = mediaOnAir();
    if (!cue)
        return;
    // Stored without an output update: the outputs changed the cue in place,
    // and the next update carries the same cue, so nothing restarts.
    cue->isMuted = muted;
    setMediaOnAir(*cue);
    if (m_mediaSettings)
        m_mediaSettings->setMuted(muted, cue->url);
}

void MediaOnAir::setMediaVolume(double volume)
{
    m_transport.setMediaVolume(volume);
    std::optional<MediaCue> cue = mediaOnAir();
    if (!cue)
        return;
    // The volume lives in the cue only; unlike mute and fit it is not written to m_mediaSettings.
    cue->volume = volume;
    setMediaOnAir(*cue);
}

void MediaOnAir::seekMedia(double seconds)
{
    m_transport.seekMedia(seconds);
}

void MediaOnAir::restartMedia()
{
    m_transport.restartMedia();
}

bool MediaOnAir::mediaIsMuted() const
{
    return m_transport.mediaIsMuted();
}

double MediaOnAir::mediaVolume() const
{
    return m_transport.mediaVolume();
}

void MediaOnAir::setForegroundEndBehavior(MediaCue::EndBehavior behavior)
{
    if (!m_foregroundMedia)
        return;
    const LiveChanges::Settle settle(m_changes);
    MediaCue cue = *m_foregroundMedia;
    cue.endBehavior = behavior;
    setForegroundMedia(cue);
    if (m_mediaSettings)
        m_mediaSettings->setEndBehavior(behavior, cue.url);
    // Mute, volume and fit reach the outputs through their own transport calls; the end behaviour
    // has none here, so the changed cue has to be pushed.
    m_hooks.pushOutput(true);
}

void MediaOnAir::setMediaFit(MediaCue::Fit fit)
{
    std::optional<MediaCue> cue = mediaOnAir();
    // With nothing on air the fit is dropped entirely and not even sent to the transport, unlike
    // mute and volume.
    if (!cue)
        return;
    const LiveChanges::Settle settle(m_changes);
    cue->fit = fit;
    setMediaOnAir(*cue);
    m_transport.setMediaFit(fit);
    if (m_mediaSettings)
        m_mediaSettings->setFit(fit, cue->url);
}

} // namespace vesperon
