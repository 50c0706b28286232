#pragma once

#include <RenderKit/Outputs/PlaybackReading.h>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QMediaPlayer;
class QWindow;

namespace vesperon {

// Measures how smoothly the video on air plays. While it runs on a player it
// counts the new decoded frames the player's sink receives (a frame offered
// twice with the same time counts once) and the frames the output window
// shows; once a second it turns them into rates over the measured window
// length and publishes a PlaybackReading with the screen's refresh rate and the
// rate the video declares (read once per file with the media probe).
//
// It follows its player: a new source on the same player starts a fresh
// measurement, a player that goes away ends it, and a declared rate that
// arrives for a file no longer measured is ignored. A reading made while the
// player played through the whole window says so (isPlaying), so frames that
// stop coming are reported as dropping rather than as a quiet, healthy 0.
//
// Main thread; the counting runs on the decoder's and render threads and
// touches only a small lock-protected record.
class PlaybackMeter : public QObject {
    Q_OBJECT

public:
    using Reading = PlaybackReading;
    // Nanoseconds of a monotonic clock.
    using Clock = std::function<qint64()>;
    // The declared frame rate of a file, read on the media probe's pool; none when unknown.
    using RateReader = std::function<std::optional<double>(const QUrl& url)>;

    explicit PlaybackMeter(QObject* parent = nullptr);
    // Tests pass their own clock and rate reader.
    PlaybackMeter(Clock clock, RateReader rateReader, QObject* parent = nullptr);
    ~PlaybackMeter() override;

    bool isRunning() const;
    // Measures the player's current source; `window` is the output it is shown
    // on (its screen gives the refresh rate, its swaps the frames shown).
    // Starting again on the same player and source changes nothing. None stops.
    void start(QMediaPlayer* player, QWindow* window = nullptr);
    // Ends measuring and clears the reading (onReading is not called;
    // onStopped is, when the meter was running).
    void stop();

    // The latest published reading; zeros before the first and after stop().
    const Reading& reading() const { return m_reading; }
    // Frames the output window showed per second in the latest reading.
    double shownPerSecond() const { return m_shownPerSecond; }
    // The declared rate of the measured file; 0 until it is known.
    double nominalFrameRate() const { return m_nominalFrameRate; }
    QMediaPlayer* player() const;

    // Closes the current window and publishes its reading (the timer does this
    // every publishIntervalMs). A window of 0.1 s or less publishes nothing.
    void publish();

    // Called with every published reading, on the main thread.
    std::function<void(const Reading& reading)> onReading;
    // A running meter stopped (asked to, or its player went away): the last
    // reading no longer describes what is on air.
    std::function<void()> onStopped;

    static constexpr int publishIntervalMs = 1000;

signals:
    void readingPublished();

private:
    struct Counter;

    void measure(QMediaPlayer* player, QWindow* window);
    void loadRate(const QUrl& url);

    Clock m_clock;
    RateReader m_rateReader;
    Reading m_reading;
    double m_shownPerSecond = 0;
    double m_nominalFrameRate = 0;
    QUrl m_rateURL;
    QPointer<QMediaPlayer> m_player;
    QPointer<QWindow> m_window;
    QUrl m_source;
    std::shared_ptr<Counter> m_counter;
    std::unique_ptr<QObject> m_connections;
    // Goes with the measured player; ends the measurement then.
    QPointer<QObject> m_playerWatch;
    QTimer m_timer;
    // Raised by every start on a new source; a rate load carries the one it began with.
    quint64 m_generation = 0;
};

} // namespace vesperon
