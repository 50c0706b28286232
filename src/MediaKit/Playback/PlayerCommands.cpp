/*
 * Stands between callers and a media player, passing calls through once the source has loaded and
 * keeping the latest position, pause and device until then. Status reports drive it: a loaded
 * status queues the held calls to run from the event loop, a new load outdates calls queued
 * earlier, and invalid media drops what is held. The getters and the state signal merge held
 * values with the player's own, so callers see one consistent transport.
 */
#include "PlayerCommands.h"

#include "PlayerSource.h"
#include <MediaKit/Probe/LocalDecoding.h>

#include <QAudioOutput>

namespace vesperon {

namespace {

// The statuses a player reports only once its pipeline has prerolled, every
// pad linked. Buffering and stalled can also come from a network source still
// being opened, so they settle nothing.
bool isLoaded(QMediaPlayer::MediaStatus status)
{
    return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia ||
           status == QMediaPlayer::EndOfMedia;
}

} // namespace

// m_reported starts from the player's present state, so the first signal marks a change. A player
// that is already loaded takes calls directly from the start.
PlayerCommands::PlayerCommands(QMediaPlayer& player, QAudioOutput* audio, QObject* parent)
    : QObject(parent), m_player(player), m_audio(audio), m_reported(player.playbackState())
{
    LocalDecoding::enforce();
    m_loaded = isLoaded(player.mediaStatus());
    connect(&player, &QMediaPlayer::mediaStatusChanged, this, &PlayerCommands::onStatus);
    connect(&player, &QMediaPlayer::playbackStateChanged, this, &PlayerCommands::reportState);
}

void PlayerCommands::setSource(const QUrl& url)
{
    // Outdates any applyHeld still queued for the previous source, before the player can report
    // anything about the new one.
    ++m_generation;
    m_loaded = false;
    PlayerSource::set(m_player, url);
}

bool PlayerCommands::hasHeldCalls() const
{
    // The optionals are tested for presence, not value, so a held position of 0 counts.
    return m_heldPositionMs || m_heldPause || m_heldDevice;
}

void PlayerCommands::play()
{
    // Dropping a held pause can turn the visible state from paused to playing without any signal
    // from the player, hence the report below.
    m_heldPause = false;
    if (m_player.playbackState() != QMediaPlayer::PlayingState)
        m_player.play();
    reportState();
}

void PlayerCommands::pause()
{
    if (!m_loaded) {
        m_heldPause = true;
        reportState();
        return;
    }
    m_player.pause();
}

void PlayerCommands::setPosition(qint64 positionMs)
{
    if (!m_loaded) {
        m_heldPositionMs = positionMs;
        return;
    }
    m_player.setPosition(positionMs);
}

void PlayerCommands::setDevice(const QAudioDevice& device)
{
    if (!m_audio)
        return;
    if (!m_loaded) {
        m_heldDevice = device;
        return;
    }
    m_audio->setDevice(device);
}

qint64 PlayerCommands::position() const
{
    return m_heldPositionMs ? *m_heldPositionMs : m_player.position();
}

QMediaPlayer::PlaybackState PlayerCommands::playbackState() const
{
    return m_heldPause ? QMediaPlayer::PausedState : m_player.playbackState();
}

QAudioDevice PlayerCommands::device() const
{
    if (m_heldDevice)
        return *m_heldDevice;
    return m_audio ? m_audio->device() : QAudioDevice();
}

void PlayerCommands::onStatus(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::NoMedia:
    case QMediaPlayer::LoadingMedia:
        ++m_generation;
        m_loaded = false;
        break;
    case QMediaPlayer::InvalidMedia:
        ++m_generation;
        m_loaded = false;
        dropHeld();
        break;
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
    case QMediaPlayer::EndOfMedia:
        // Loaded and buffered may both arrive before the queued call runs. Both then queue one
        // with the same generation, and the second finds m_loaded set and does nothing.
        if (!m_loaded) {
            // After the report that follows this one in Qt: that the file is seekable.
            const quint64 generation = m_generation;
            QMetaObject::invokeMethod(
                this, [this, generation] { applyHeld(generation); }, Qt::QueuedConnection);
        }
        break;
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::StalledMedia:
        break;
    }
}

void PlayerCommands::applyHeld(quint64 generation)
{
    // The source may have changed while the call sat in the queue: queued with generation 2, it
    // does nothing once a new load has made it 3. The status is asked again for the same reason.
    if (generation != m_generation || m_loaded || !isLoaded(m_player.mediaStatus()))
        return;
    m_loaded = true;
    // Taken out before each call: the player's signals may bring new calls, which now go straight through.
    if (const std::optional<QAudioDevice> device = std::exchange(m_heldDevice, std::nullopt); device && m_audio)
        m_audio->setDevice(*device);
    if (const std::optional<qint64> positionMs = std::exchange(m_heldPositionMs, std::nullopt))
        m_player.setPosition(*positionMs);
    // The pause comes last and also applies to a stopped player; only one already paused is left
    // alone.
    if (std::exchange(m_heldPause, false) && m_player.playbackState() != QMediaPlayer::PausedState)
        m_player.pause();
    reportState();
}

void PlayerCommands::dropHeld()
{
    m_heldPositionMs.reset();
    m_heldPause = false;
    m_heldDevice.reset();
    reportState();
}

// Emits only when the merged state differs from the last one reported. A held pause is announced
// when it is asked for, so the player's own pause later causes no second signal.
void PlayerCommands::reportState()
{
    const QMediaPlayer::PlaybackState state = playbackState();
    if (state == m_reported)
        return;
    m_reported = state;
    emit playbackStateChanged(state);
}

} // namespace vesperon

#include "moc_PlayerCommands.cpp"
