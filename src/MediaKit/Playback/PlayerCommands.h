#pragma once

#include <QAudioDevice>
#include <QMediaPlayer>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <optional>

class QAudioOutput;

namespace vesperon {

// The calls that reach into a QMediaPlayer's pipeline — a position, a pause, a
// change of audio device — held until the player has loaded its source, then
// applied, the latest of each: a seek after a seek goes to the second place, a
// restart (position 0 and play) after a seek starts from the beginning.
//
// Why: until Qt 6.4's GStreamer player has prerolled, streaming threads link
// the decoder's new pads to the outputs, each holding the decoder's stream lock
// while it waits for an output's state lock. A seek (setPosition, a pause of a
// stopped player, the flush a device change leaves) holds that state lock and
// waits for the stream lock: the main thread never comes back. Once the player
// reports LoadedMedia every pad is linked. Qt also ignores a position asked
// before it knows the file is seekable, which it learns just after LoadedMedia,
// so held calls run from the event loop after that report.
//
// play() reaches a loading player at once: it only sets the pipeline's target
// state, and a player told to play before loading must start as soon as it can.
//
// Reading back gives what was asked (the held position, the held pause), so a
// view of the transport is right while the player loads. A player that fails
// to load drops what was held. Main thread.
class PlayerCommands : public QObject {
    Q_OBJECT

public:
    // audio: the player's audio output, if it has one. Made before the
    // player's sound output is attached: attaching it already chooses the
    // sound output of the default device, so LocalDecoding is applied here,
    // before that choice can try JACK or OpenAL.
    PlayerCommands(QMediaPlayer& player, QAudioOutput* audio, QObject* parent = nullptr);

    // Sets the source through PlayerSource; calls are held until it has loaded.
    // What is already held waits for this source.
    void setSource(const QUrl& url);

    // The player has loaded its current source: calls reach it at once.
    bool hasLoaded() const { return m_loaded; }
    bool hasHeldCalls() const;

    void play();
    void pause();
    void setPosition(qint64 positionMs);
    void setDevice(const QAudioDevice& device);

    // The held position while one is held, else the player's.
    qint64 position() const;
    // Paused while a pause is held, else the player's state.
    QMediaPlayer::PlaybackState playbackState() const;
    // The held device while one is held, else the output's.
    QAudioDevice device() const;

signals:
    // playbackState() changed, through the player or a held call.
    void playbackStateChanged(QMediaPlayer::PlaybackState state);

private:
    void onStatus(QMediaPlayer::MediaStatus status);
    void applyHeld(quint64 generation);
    void dropHeld();
    void reportState();

    QMediaPlayer& m_player;
    QPointer<QAudioOutput> m_audio;
    bool m_loaded = false;
    // Counts loads, so that the held calls of an earlier source never reach a later one.
    quint64 m_generation = 0;
    std::optional<qint64> m_heldPositionMs;
    bool m_heldPause = false;
    std::optional<QAudioDevice> m_heldDevice;
    QMediaPlayer::PlaybackState m_reported = QMediaPlayer::StoppedState;
};

} // namespace vesperon
