/*
 * Plays one queue item at a time through a player made by the backend, with volume fades driven by
 * a timer. play() loads the current item when there is no player; loadCurrent() makes and connects
 * one, whose signals lead to playerEnded() or playerFailed(), and these may load the next item. A
 * second timer samples position and duration. pause() keeps the player and its position, while
 * stop() drops both but leaves the current index. The private setters signal only real changes.
 */
#include "AudioEngine.h"

#include <MediaKit/MediaKitLog.h>
#include "QtAudioBackend.h"

#include <algorithm>
#include <cmath>

namespace vesperon {
namespace {

// A longer fade is an hour; keeps the step count far inside an int.
constexpr double longestFadeSeconds = 3600.0;
// On the linear 0...1 scale, a difference this small counts as already there, and fade() finishes
// at once.
constexpr double sameVolumeTolerance = 0.001;

} // namespace

AudioEngine::Error::Error(Kind kind, QString itemName, QString reason)
    : m_kind(kind), m_itemName(std::move(itemName)), m_reason(std::move(reason))
{
}

QString AudioEngine::Error::description() const
{
    return QStringLiteral("“%1” 파일을 재생할 수 없습니다.").arg(m_itemName);
}

AudioEngine::AudioEngine(std::unique_ptr<AudioBackend> backend, QObject* parent)
    : QObject(parent), m_backend(backend ? std::move(backend) : std::make_unique<QtAudioBackend>())
{
    m_timeSampler.setInterval(timeSampleMs);
    connect(&m_timeSampler, &QTimer::timeout, this, &AudioEngine::sampleTime);
    m_fadeTimer.setInterval(fadeStepMs);
    m_fadeTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_fadeTimer, &QTimer::timeout, this, &AudioEngine::fadeStep);
}

AudioEngine::~AudioEngine()
{
    // Drops the fade together with its completion, so nothing is called back during destruction.
    cancelFade();
    releasePlayer();
}

std::optional<MediaItem> AudioEngine::currentItem() const
{
    // The index can briefly point past the end: removeFromQueue() and clearQueue() emit
    // queueChanged before they adjust it, and a listener may call this from there.
    if (!m_currentIndex || *m_currentIndex < 0 || *m_currentIndex >= m_queue.size())
        return std::nullopt;
    return m_queue.at(*m_currentIndex);
}

double AudioEngine::remainingTime() const
{
    const double remaining = m_duration - m_currentTime;
    // Also covers a duration still unknown: it is 0 until sampled, so the difference may be
    // negative.
    return remaining > 0 ? remaining : 0;
}

void AudioEngine::setRepeatMode(RepeatMode mode)
{
    if (mode == m_repeatMode)
        return;
    m_repeatMode = mode;
    emit repeatModeChanged();
}

void AudioEngine::setVolume(double volume)
{
    // NaN keeps the present volume; other values are clamped, so 1.4 becomes 1.
    const double clamped = std::isnan(volume) ? m_volume : std::clamp(volume, 0.0, 1.0);
    if (clamped != m_volume) {
        m_volume = clamped;
        emit volumeChanged();
    }
    if (!m_player)
        return;
    if (!m_fade) {
        m_player->setVolume(m_volume);
        return;
    }
    // Example: a fade from 0 to 1 in 20 steps is at 0.5 after step 10 when the volume becomes 0.8.
    // Start becomes 0.5 and base 10, so step 15 has progress 5/10 and gives 0.65. A fade-out does
    // not follow the volume and still ends at 0.
    if (m_fade->followsVolume && m_fade->target != m_volume) {
        // The fade goes on from where it is to the new volume over the steps it has left.
        m_fade->start = m_player->volume();
        m_fade->base = m_fade->done;
        m_fade->target = m_volume;
    }
}

void AudioEngine::setFadeDuration(double seconds)
{
    // NaN differs from itself, so without the second test setting NaN again would signal a change
    // each time.
    if (seconds == m_fadeDuration || (std::isnan(seconds) && std::isnan(m_fadeDuration)))
        return;
    m_fadeDuration = seconds;
    emit fadeDurationChanged();
}

void AudioEngine::setOutputDeviceUID(const std::optional<QString>& uid)
{
    const std::optional<QString> stored = uid && uid->isEmpty() ? std::nullopt : uid;
    if (stored != m_outputDeviceUID) {
        m_outputDeviceUID = stored;
        emit outputDeviceUIDChanged();
    }
    // Runs for an unchanged identifier too, since the device may have come or gone since the last
    // call.
    applyOutputDevice();
}

void AudioEngine::applyOutputDevice()
{
    if (m_outputDeviceUID && m_backend->isOutputAvailable(*m_outputDeviceUID)) {
        setOutputDeviceMissing(false);
        if (m_player)
            m_player->setOutputDevice(m_outputDeviceUID);
        return;
    }
    // The chosen identifier is kept while its device is absent; only the player falls back to the
    // default output, and a later call can route it back.
    setOutputDeviceMissing(m_outputDeviceUID.has_value());
    if (m_player)
        m_player->setOutputDevice(std::nullopt);
}

void AudioEngine::setQueue(const QList<MediaItem>& items, int start)
{
    QList<MediaItem> audio;
    std::copy_if(items.begin(), items.end(), std::back_inserter(audio),
                 [](const MediaItem& item) { return item.kind == MediaCue::Kind::audio; });
    if (audio != m_queue) {
        m_queue = audio;
        emit queueChanged();
    }
    stop();
    m_failuresInARow = 0;
    // The start index is clamped to the filtered audio list. Nothing plays until play() is called.
    if (m_queue.isEmpty())
        setCurrentIndex(std::nullopt);
    else
        setCurrentIndex(std::clamp(start, 0, int(m_queue.size()) - 1));
}

void AudioEngine::enqueue(const MediaItem& item)
{
    if (item.kind != MediaCue::Kind::audio)
        return;
    m_queue.append(item);
    emit queueChanged();
    // The first item of an idle queue becomes current but is not started.
    if (!m_currentIndex)
        setCurrentIndex(int(m_queue.size()) - 1);
}

void AudioEngine::removeFromQueue(int index)
{
    if (index < 0 || index >= m_queue.size())
        return;
    m_queue.removeAt(index);
    emit queueChanged();
    if (!m_currentIndex)
        return;
    const int current = *m_currentIndex;
    if (index > current)
        return;
    if (index < current) {
        // The same track stays current, so the player is left alone: with current 3, removing 1
        // makes it 2.
        setCurrentIndex(current - 1);
        return;
    }
    // Read before stop(), which clears the flag.
    const bool wasPlaying = m_isPlaying;
    stop();
    if (m_queue.isEmpty()) {
        setCurrentIndex(std::nullopt);
        return;
    }
    // The index now names the track that followed. Removing the last of three gives min(2, 1) = 1,
    // the new last one.
    setCurrentIndex(std::min(index, int(m_queue.size()) - 1));
    if (wasPlaying)
        play(false);
}

void AudioEngine::clearQueue()
{
    stop();
    m_queue.clear();
    emit queueChanged();
    setCurrentIndex(std::nullopt);
}

void AudioEngine::play(bool fadeIn)
{
    if (!m_player) {
        if (!m_currentIndex)
            return;
        // Loaded without autoplay, because autoplay would start the track at full volume before
        // the fade-in is considered.
        loadCurrent(false);
        if (!m_player)
            return;
    }
    if (fadeIn && fadeSteps(m_fadeDuration) > 0) {
        // Silenced before playing starts, so no sound comes out at full volume ahead of the first
        // step; fade() then reads this 0 as its start.
        m_player->setVolume(0);
        m_player->play();
        setIsPlaying(true);
        fade(m_volume, true, nullptr);
        return;
    }
    // A fade-out still running would pause what is now meant to play.
    cancelFade();
    m_player->setVolume(m_volume);
    m_player->play();
    setIsPlaying(true);
}

void AudioEngine::pause(bool fadeOut)
{
    if (!m_isPlaying)
        return;
    if (fadeOut && fadeSteps(m_fadeDuration) > 0) {
        // isPlaying stays true until the fade completes. m_volume is not touched, so the next
        // play() returns to it.
        fade(0, false, [this] {
            if (m_player)
                m_player->pause();
            setIsPlaying(false);
        });
        return;
    }
    // A fade-in still running would raise the volume of a paused player.
    cancelFade();
    if (m_player)
        m_player->pause();
    setIsPlaying(false);
}

void AudioEngine::togglePlayPause()
{
    if (m_isPlaying)
        pause(true);
    else
        play(true);
}

void AudioEngine::stop()
{
    // The fade goes first, so a waiting pause is dropped; releasing the player stops the sampler
    // before the time is set to 0.
    cancelFade();
    releasePlayer();
    setIsPlaying(false);
    setCurrentTime(0);
    setDuration(0);
}

void AudioEngine::next()
{
    if (m_queue.isEmpty() || !m_currentIndex)
        return;
    // On the last of three tracks n is 3: repeating all wraps to 0, otherwise playback stops with
    // the index still on the last track. Repeat-one does not hold the track here; playerEnded()
    // handles that case itself.
    const int n = *m_currentIndex + 1;
    if (n < m_queue.size()) {
        setCurrentIndex(n);
    } else if (m_repeatMode == RepeatMode::all) {
        setCurrentIndex(0);
    } else {
        stop();
        return;
    }
    // Without a player only the selection moves. A paused player is replaced by one that does not
    // start. With a single track and repeat all the index stays the same, yet the track is loaded
    // afresh.
    if (m_player)
        loadCurrent(m_isPlaying);
}

void AudioEngine::previous()
{
    if (m_queue.isEmpty() || !m_currentIndex)
        return;
    if (m_currentTime > restartThresholdSeconds) {
        seek(0);
        return;
    }
    const int p = *m_currentIndex - 1;
    if (p >= 0) {
        setCurrentIndex(p);
    } else if (m_repeatMode == RepeatMode::all) {
        setCurrentIndex(int(m_queue.size()) - 1);
    } else {
        seek(0);
        return;
    }
    if (m_player)
        loadCurrent(m_isPlaying);
}

void AudioEngine::seek(double seconds)
{
    if (!std::isfinite(seconds))
        return;
    if (m_player)
        m_player->seek(seconds);
    // Set at once, so the display need not wait for the next sample.
    setCurrentTime(seconds);
}

void AudioEngine::loadCurrent(bool autoplay)
{
    const auto item = currentItem();
    if (!item)
        return;
    cancelFade();
    releasePlayer();

    m_player = m_backend->makePlayer(item->url);
    m_player->setVolume(m_volume);
    applyOutputDevice();
    // Kept for comparison only: a signal from a player that has since been replaced is ignored.
    AudioPlayer* player = m_player.get();
    connect(player, &AudioPlayer::ended, this, [this, player] {
        if (player == m_player.get())
            playerEnded();
    });
    connect(player, &AudioPlayer::failed, this, [this, player](const QString& reason) {
        if (player == m_player.get())
            playerFailed(reason);
    });
    m_timeSampler.start();

    setCurrentTime(0);
    setDuration(0);
    // Tracks loaded with autoplay start at the set volume, without a fade-in.
    if (autoplay)
        play(false);
}

void AudioEngine::releasePlayer()
{
    m_timeSampler.stop();
    if (!m_player)
        return;
    // Disconnected first, so pausing or destroying the player cannot signal back into the engine.
    m_player->disconnect(this);
    m_player->pause();
    m_player.reset();
}

void AudioEngine::sampleTime()
{
    if (!m_player)
        return;
    const double position = m_player->position();
    setCurrentTime(position);
    // An unknown or non-finite length leaves the last duration in place.
    if (const auto length = m_player->duration(); length && std::isfinite(*length))
        setDuration(*length);
    // A position above 0 shows that the track really plays, which ends a run of failures.
    if (position > 0)
        m_failuresInARow = 0;
}

void AudioEngine::playerEnded()
{
    m_failuresInARow = 0;
    if (m_repeatMode == RepeatMode::one) {
        // Repeating one track reuses the loaded player rather than making a new one.
        seek(0);
        m_player->play();
        return;
    }
    next();
}

void AudioEngine::playerFailed(const QString& reason)
{
    const auto item = currentItem();
    // Read before stop() clears it; it decides whether the queue moves on.
    const bool wasPlaying = m_isPlaying;
    stop();
    // Bounds the skipping: with three tracks that all fail under repeat all, failures 1 and 2 move
    // on, and the third stops because 3 < 3 is false.
    ++m_failuresInARow;
    const Error error(Error::Kind::cannotPlay, item ? item->name : QString(), reason);
    qCWarning(lcMediaKit) << "music player:" << error.description() << reason;

    // A track that was meant to play gives way to the next one the repeat mode
    // allows; repeating the same track would only fail again.
    const bool movesOn = wasPlaying && m_repeatMode != RepeatMode::one && m_currentIndex &&
                         m_failuresInARow < m_queue.size() &&
                         (*m_currentIndex + 1 < m_queue.size() || m_repeatMode == RepeatMode::all);
    if (movesOn) {
        setCurrentIndex(*m_currentIndex + 1 < m_queue.size() ? *m_currentIndex + 1 : 0);
        loadCurrent(true);
    }
    // Told last, so that whoever listens sees the player already in its new state.
    emit playbackFailed(error);
}

// Linear between the two levels: from 0.8 to 0 at progress 0.25 gives 0.6. NaN progress counts as
// 0.
double AudioEngine::fadeLevel(double from, double to, double progress)
{
    const double p = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    return from + (to - from) * p;
}

int AudioEngine::fadeSteps(double fadeSeconds)
{
    if (!std::isfinite(fadeSeconds) || fadeSeconds <= 0)
        return 0;
    const auto ms = static_cast<int>(std::min(fadeSeconds, longestFadeSeconds) * 1000.0);
    return ms < 100 ? 1 : ms / fadeStepMs;
}

// Replaces any running fade. The completion runs at once when there is nothing to fade, after the
// last step otherwise, and not at all when the fade is cancelled.
void AudioEngine::fade(double target, bool followsVolume, std::function<void()> completion)
{
    cancelFade();
    if (!m_player) {
        if (completion)
            completion();
        return;
    }
    const double start = m_player->volume();
    const int steps = fadeSteps(m_fadeDuration);
    if (std::abs(start - target) <= sameVolumeTolerance || steps == 0) {
        m_player->setVolume(target);
        if (completion)
            completion();
        return;
    }
    m_fade = Fade{start, target, followsVolume, steps, 0, 0, std::move(completion)};
    m_fadeTimer.start();
}

void AudioEngine::fadeStep()
{
    if (!m_fade || !m_player) {
        cancelFade();
        return;
    }
    Fade& fade = *m_fade;
    ++fade.done;
    if (fade.done < fade.steps) {
        // Progress counts from base, the step at which setVolume() last redirected the fade, or 0.
        const double progress = double(fade.done - fade.base) / double(fade.steps - fade.base);
        m_player->setVolume(fadeLevel(fade.start, fade.target, progress));
        return;
    }
    m_player->setVolume(fade.target);
    // The completion is moved out and the fade cleared before it runs, because it may lead to a
    // new fade, which clearing afterwards would wipe out. The local reference points into m_fade
    // and must not be used after the reset.
    auto completion = std::move(fade.completion);
    m_fade.reset();
    m_fadeTimer.stop();
    if (completion)
        completion();
}

// Leaves the player's volume where the fade had brought it; a caller that goes on playing sets it
// anew.
void AudioEngine::cancelFade()
{
    m_fadeTimer.stop();
    m_fade.reset();
}

void AudioEngine::setCurrentIndex(std::optional<int> index)
{
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    emit currentIndexChanged();
}

void AudioEngine::setIsPlaying(bool playing)
{
    if (playing == m_isPlaying)
        return;
    m_isPlaying = playing;
    emit isPlayingChanged();
}

void AudioEngine::setCurrentTime(double seconds)
{
    if (seconds == m_currentTime)
        return;
    m_currentTime = seconds;
    emit currentTimeChanged();
}

void AudioEngine::setDuration(double seconds)
{
    if (seconds == m_duration)
        return;
    m_duration = seconds;
    emit durationChanged();
}

void AudioEngine::setOutputDeviceMissing(bool missing)
{
    if (missing == m_outputDeviceMissing)
        return;
    m_outputDeviceMissing = missing;
    emit outputDeviceMissingChanged();
}

namespace RepeatModes {

QString label(AudioEngine::RepeatMode mode)
{
    return table.label(mode);
}

const QList<AudioEngine::RepeatMode>& allCases()
{
    // Built on the first call and kept, so the returned reference stays valid for callers.
    static const QList<AudioEngine::RepeatMode> cases = table.values();
    return cases;
}

} // namespace RepeatModes
} // namespace vesperon

#include "moc_AudioEngine.cpp"
