#pragma once

#include <OutputKit/Media/VideoLayer.h>

#include <SongKit/Values/MediaCue.h>

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAudioOutput;
class QMediaPlayer;

namespace vesperon {

class OpacityFade;

// Plays one video file over and over without the hitch a single player shows
// when it jumps from the end back to the start. Two players on the file, each
// drawing into its own video layer, stacked in one container item (player 0
// underneath). The front player plays and is seen; half a second before its
// end the other one is rewound and started, and once its first frame has come
// it crossfades in over half a second (less when the old one is about to
// end, so it never runs out of pictures) while the old one plays on beneath or
// above it; then the old one pauses. The players take turns while the loop
// runs.
//
// Guarantees: exactly one layer is fully visible whenever no crossfade runs,
// and it is the front player's; the picture never dims or shows black at the
// seam (the layer on top fades, the one beneath stays opaque). Pausing during
// a seam settles it first, so exactly one visible player is paused and
// starting again plays that one. Callbacks of an earlier pass, of a paused or
// torn-down loop do nothing. A player still loading gets no position, pause or
// device change until it has loaded (PlayerCommands).
//
// Main thread.
class SeamlessLoop : public QObject {
    Q_OBJECT

public:
    struct Audio {
        bool isMuted = true;
        double volume = 1;
        // Only the view that plays sound passes a device; none: the system default.
        std::optional<QString> deviceUID;
    };

    // No loop for a duration under minimumDurationSeconds or not a number;
    // the caller then plays the file the ordinary way. The container becomes
    // a child of `parent`, filling it; nothing plays until start().
    static std::unique_ptr<SeamlessLoop> make(const QUrl& url, double durationSeconds, QQuickItem* parent,
                                              VideoLayer::Kind kind, MediaCue::Fit fit, const Audio& audio);
    ~SeamlessLoop() override;

    QQuickItem* layer() const { return m_container; }
    QMediaPlayer* player(int index) const;
    VideoLayer* videoLayer(int index) const;
    // Index of the front player: 0 at first, then 1, 0, 1, … .
    int front() const { return m_front; }
    // The player the host hands on as its current one (frame relay, meter).
    QMediaPlayer* currentPlayer() const { return player(m_front); }
    const QUrl& url() const { return m_url; }
    double duration() const { return m_duration; }
    // Where on each player's timeline the next seam begins.
    double boundarySeconds() const;
    bool isRunning() const { return m_isRunning; }
    // Between the swap of the front player and the end of its crossfade.
    bool isSeamInProgress() const { return m_seam != nullptr; }
    // The new front player's first frame has come and its crossfade runs.
    bool isCrossfading() const;

    // Plays the front player and arms its seam; also resumes after pause().
    void start();
    // Pauses both players (settling a seam in progress).
    void pause();
    // Stops for good: nothing pending runs, both players pause, the container leaves the scene.
    void tearDown();

    // Audio routing and fit of both players.
    void setMuted(bool muted);
    void setVolume(double volume);
    void setDevice(const std::optional<QString>& uid);
    void setFit(MediaCue::Fit fit);
    void setGeometry(const QSizeF& size);

    // Called each time the front player changes, before the new one plays.
    std::function<void()> onFrontChanged;

    static constexpr double minimumDurationSeconds = 2.0;
    static constexpr double seamSeconds = 0.5;

signals:
    // A crossfade ended; the front player is the one seen.
    void seamFinished();

private:
    struct Slot;
    struct Seam;

    SeamlessLoop(const QUrl& url, double durationSeconds, QQuickItem* parent, VideoLayer::Kind kind, MediaCue::Fit fit,
                 const Audio& audio);
    void arm(int index);
    void checkBoundary(int index, qint64 positionMs);
    void advance();
    void beginCrossfade();
    void finishSeam();
    void changeFront(int index);
    void restartIfFrontEnded(int index);

    QUrl m_url;
    double m_duration = 0;
    QPointer<QQuickItem> m_container;
    std::array<std::unique_ptr<Slot>, 2> m_slots;
    int m_front = 0;
    quint64 m_generation = 0;
    bool m_isRunning = false;
    std::unique_ptr<Seam> m_seam;
};

} // namespace vesperon
