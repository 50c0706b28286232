#include "MediaPlayback.h"

#include <OutputKit/OutputLog.h>
#include "VideoLayer.h"

#include <MediaKit/Audio/AudioDevices.h>
#include <MediaKit/Playback/FutureHandoff.h>
#include <MediaKit/Probe/MediaProbe.h>

#include <QFileInfo>
#include <QMediaDevices>

namespace vesperon {

namespace {

constexpr int maximumSourceRetries = 3;

} // namespace

MediaPlayback::MediaPlayback(const MediaCue& cue, VideoLayer* layer, QObject* parent)
    : QObject(parent), m_cue(cue), m_layer(layer), m_player(this), m_audio(this), m_commands(m_player, &m_audio)
{
    m_player.setAudioOutput(&m_audio);
    if (layer)
        m_player.setVideoSink(layer->videoSink());
    m_audio.setVolume(float(cue.volume));
    applyMute();
    applyLoops();
    m_firstFrameTimer.setSingleShot(true);
    m_firstFrameTimer.setInterval(firstFrameTimeoutMs);
    connect(&m_firstFrameTimer, &QTimer::timeout, this, &MediaPlayback::checkFirstFrame);
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, &MediaPlayback::onStatus);
    connect(&m_commands, &PlayerCommands::playbackStateChanged, this, &MediaPlayback::playingChanged);
    connect(&m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& message) {
        qCWarning(lcOutputKit) << "Media player for" << m_cue.url.toString() << "failed:" << message;
    });
}

MediaPlayback::~MediaPlayback()
{
    m_superseded = true;
    m_firstFrameTimer.stop();
    m_player.disconnect(this);
    m_commands.disconnect(this);
    // Qt's stop() seeks; while the decoder may still be linking its outputs a
    // seek can meet Qt 6.4's lock cycle between flush and pad-added. A player
    // still loading has played nothing, and its pipeline is stopped below anyway.
    if (m_commands.hasLoaded())
        m_player.stop();
    m_player.setVideoOutput(nullptr);
}

// Out of line: the header knows VideoLayer only by name.
VideoLayer* MediaPlayback::layer() const
{
    return m_layer;
}

bool MediaPlayback::isPlaying() const
{
    if (m_refused)
        return false;
    if (!m_sourceSet)
        return m_wantsPlay && !m_black && !m_ended && !m_superseded;
    return m_commands.playbackState() == QMediaPlayer::PlayingState;
}

void MediaPlayback::start(bool black)
{
    m_black = black;
    // GStreamer picks its decoder by what a file holds, not by its name: only
    // what the probe reads as media the program plays goes to a player. The
    // answer comes through the event loop, which also keeps the source from
    // being set while the main thread is busy (Qt 6.4 can then stay black).
    const QUrl url = m_cue.url;
    whenFinished(this, MediaProbe::run([url] { return MediaProbe::accepts(url); }), [this](bool accepted) {
        if (m_superseded)
            return;
        if (accepted)
            setSource();
        else
            refuse();
    });
}

QString MediaPlayback::refusalText(const QUrl& url)
{
    const QString name = url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName() : url.toString();
    return QStringLiteral("“%1” 파일은 재생할 수 있는 영상이나 소리 파일이 아니어서 송출하지 않았습니다.").arg(name);
}

void MediaPlayback::refuse()
{
    m_refused = true;
    qCWarning(lcOutputKit).noquote() << "Vesperon: not playing" << m_cue.url.toString()
                                     << ": the media probe does not read it as a video or audio file";
    emit refused(refusalText(m_cue.url));
    emit playingChanged();
}

void MediaPlayback::setSource()
{
    if (m_superseded)
        return;
    m_sourceSet = true;
    // The layer may have shown earlier cues: only frames from now on count.
    m_framesBeforeSource = m_layer ? m_layer->framesReceived() : 0;
    m_commands.setSource(m_cue.url);
    playIfWanted();
    if (m_layer && m_cue.kind == MediaCue::Kind::video)
        m_firstFrameTimer.start();
}

void MediaPlayback::checkFirstFrame()
{
    if (m_superseded || !m_layer || m_layer->framesReceived() > m_framesBeforeSource)
        return;
    // Nothing to expect while paused, or from a file the player rejected.
    if (!m_wantsPlay || m_black || m_player.mediaStatus() == QMediaPlayer::InvalidMedia)
        return;
    if (m_retries >= maximumSourceRetries)
        return;
    ++m_retries;
    qCInfo(lcOutputKit) << "No frame from" << m_cue.url.toString() << "yet; setting the source again";
    m_commands.setSource(QUrl());
    setSource();
}

void MediaPlayback::playIfWanted()
{
    if (!m_sourceSet || m_superseded)
        return;
    if (m_wantsPlay && !m_black && !m_ended)
        m_commands.play();
    else if (isPlaying())
        m_commands.pause();
}

void MediaPlayback::applyLoops()
{
    m_player.setLoops(m_cue.endBehavior == MediaCue::EndBehavior::loop ? QMediaPlayer::Infinite : QMediaPlayer::Once);
}

void MediaPlayback::applyMute()
{
    m_audio.setMuted(m_superseded || m_cue.isMuted || !m_audible);
}

void MediaPlayback::update(const MediaCue& cue)
{
    const bool nowLoops = cue.endBehavior == MediaCue::EndBehavior::loop;
    m_cue = cue;
    applyLoops();
    applyMute();
    m_audio.setVolume(float(cue.volume));
    setFit(cue.fit);
    if (nowLoops && m_ended) {
        // It had stopped on its last frame; looping means it runs again.
        m_ended = false;
        m_wantsPlay = true;
        m_commands.setPosition(0);
        playIfWanted();
    }
}

void MediaPlayback::setAudible(bool audible)
{
    m_audible = audible;
    applyMute();
}

void MediaPlayback::setMuted(bool muted)
{
    m_cue.isMuted = muted;
    applyMute();
}

void MediaPlayback::setVolume(double volume)
{
    m_cue.volume = volume;
    m_audio.setVolume(float(volume));
}

void MediaPlayback::setDevice(const std::optional<QString>& uid)
{
    std::optional<QAudioDevice> device;
    if (uid)
        device = AudioDevices::deviceID(*uid);
    m_commands.setDevice(device && !device->isNull() ? *device : QMediaDevices::defaultAudioOutput());
}

void MediaPlayback::setFit(MediaCue::Fit fit)
{
    m_cue.fit = fit;
    if (m_layer)
        m_layer->setFit(fit);
}

void MediaPlayback::pause()
{
    m_wantsPlay = false;
    if (m_sourceSet)
        m_commands.pause();
    else
        emit playingChanged();
}

void MediaPlayback::resume()
{
    m_wantsPlay = true;
    if (m_ended) {
        m_ended = false;
        m_commands.setPosition(0);
    }
    playIfWanted();
}

void MediaPlayback::restart()
{
    m_wantsPlay = true;
    m_ended = false;
    // Before the source is set the position is 0 anyway.
    m_commands.setPosition(0);
    playIfWanted();
}

void MediaPlayback::seek(double seconds)
{
    // Held until the source is set and loaded, like every position.
    m_commands.setPosition(qint64(seconds * 1000));
}

void MediaPlayback::setHeldForBlack(bool black)
{
    m_black = black;
    playIfWanted();
}

void MediaPlayback::supersede()
{
    m_superseded = true;
    m_firstFrameTimer.stop();
    applyMute();
    // Pausing a stopped player flushes it in Qt 6.4; one that is not playing is still already.
    if (isPlaying())
        m_commands.pause();
}

void MediaPlayback::onStatus(QMediaPlayer::MediaStatus status)
{
    if (status != QMediaPlayer::EndOfMedia || m_superseded)
        return;
    if (m_cue.endBehavior == MediaCue::EndBehavior::loop)
        return;
    m_ended = true;
    m_wantsPlay = false;
    if (m_cue.endBehavior == MediaCue::EndBehavior::black)
        emit endedRequestingBlack();
}

} // namespace vesperon

#include "moc_MediaPlayback.cpp"
