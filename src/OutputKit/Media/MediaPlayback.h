#pragma once

#include <MediaKit/Playback/PlayerCommands.h>
#include <SongKit/Values/MediaCue.h>

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <optional>

namespace vesperon {

class VideoLayer;

// One decoding player for one video or audio cue of an output view, with its
// audio output and the video layer it draws into. It remembers whether the
// operator wants it playing, so that leaving black plays only what was playing
// (not a clip the operator paused, nor one that has ended and holds its last
// frame). Once superseded it is silent and reports no end, so media that is
// fading out can neither be heard nor black out the live picture.
//
// Qt 6.4 can leave a video black when its source is set while the main thread
// is busy: the source is set from the event loop once it is idle, and set
// again when no frame has come within a few seconds. Until the player has
// loaded, the transport and the device are held (PlayerCommands) and read back
// as asked.
//
// The media probe reads the file before any player sees it: a file the probe
// refuses (a playlist or stream description named like a video, a FIFO, a
// damaged file) is never played, and the playback reports its refusal instead.
// Main thread.
class MediaPlayback : public QObject {
    Q_OBJECT

public:
    // layer: where the frames go (none for an audio cue).
    MediaPlayback(const MediaCue& cue, VideoLayer* layer, QObject* parent = nullptr);
    ~MediaPlayback() override;

    const MediaCue& cue() const { return m_cue; }
    QMediaPlayer* player() { return &m_player; }
    const QMediaPlayer* player() const { return &m_player; }
    VideoLayer* layer() const;

    // Has the file probed off the main thread; once the probe accepts it, sets
    // the source from the event loop and plays unless held for black, else refuses it.
    void start(bool black);

    // A changed cue with the same file: the end behaviour, volume and fit
    // change on the running player; a clip that had ended and now loops plays again.
    void update(const MediaCue& cue);

    // audible: the view is the audio output; the cue's own mute still applies.
    void setAudible(bool audible);
    void setMuted(bool muted);
    void setVolume(double volume);
    // none or a device that is gone: the system's default output.
    void setDevice(const std::optional<QString>& uid);
    void setFit(MediaCue::Fit fit);
    bool isMuted() const { return m_audio.isMuted(); }
    float volume() const { return m_audio.volume(); }

    // The operator's transport.
    void pause();
    void resume();
    void restart();
    void seek(double seconds);

    // Black pauses without changing what the operator wants; leaving black plays what should play.
    void setHeldForBlack(bool black);

    // Silent from now on, reports no end, and stops.
    void supersede();

    // As asked: before the source is set, and while a pause waits for the player to load.
    bool isPlaying() const;
    qint64 positionMs() const { return m_commands.position(); }
    bool wantsToPlay() const { return m_wantsPlay; }
    bool hasEnded() const { return m_ended; }
    // The probe refused the file: no player was given it.
    bool wasRefused() const { return m_refused; }
    // What the operator is told of a refused file.
    static QString refusalText(const QUrl& url);
    // How many times the source was set again because no frame came.
    int sourceRetries() const { return m_retries; }

    // How long to wait for a first frame before setting the source again.
    static constexpr int firstFrameTimeoutMs = 3000;

signals:
    // The cue's end behaviour is black and it played to its end.
    void endedRequestingBlack();
    void playingChanged();
    // The probe refused the cue's file; the message is for the operator.
    void refused(const QString& message);

private:
    void refuse();
    void setSource();
    void checkFirstFrame();
    void applyLoops();
    void applyMute();
    void onStatus(QMediaPlayer::MediaStatus status);
    void playIfWanted();

    MediaCue m_cue;
    QPointer<VideoLayer> m_layer;
    QMediaPlayer m_player;
    QAudioOutput m_audio;
    PlayerCommands m_commands;
    QTimer m_firstFrameTimer;
    bool m_audible = false;
    bool m_wantsPlay = true;
    bool m_black = false;
    bool m_ended = false;
    bool m_sourceSet = false;
    bool m_superseded = false;
    bool m_refused = false;
    int m_retries = 0;
    quint64 m_framesBeforeSource = 0;
};

} // namespace vesperon
