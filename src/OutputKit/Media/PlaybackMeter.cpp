#include "PlaybackMeter.h"

#include <OutputKit/OutputLog.h>

#include <MediaKit/Playback/FutureHandoff.h>
#include <MediaKit/Probe/MediaProbe.h>
#include <MediaKit/Playback/PlayerSource.h>

#include <QGuiApplication>
#include <QMediaPlayer>
#include <QMutex>
#include <QMutexLocker>
#include <QQuickWindow>
#include <QScreen>
#include <QVideoFrame>
#include <QVideoSink>

#include <chrono>

namespace vesperon {

namespace {

qint64 steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::optional<double> probedFrameRate(const QUrl& url)
{
    const MediaFacts facts = MediaProbe::probe(url);
    // The probe says 30 for a file that declares nothing; a file without a
    // picture has no rate to compare with.
    if (!facts.pixelSize || !(facts.frameRate > 0))
        return std::nullopt;
    return facts.frameRate;
}

} // namespace

// What the decoder's thread, the render thread and the main thread share;
// every field behind the one lock, held only to count or to drain.
struct PlaybackMeter::Counter {
    QMutex lock;
    // Cleared when measuring ends, so a late frame counts nothing further.
    bool counting = true;
    qint64 frames = 0;
    qint64 shown = 0;
    // The time of the last counted frame; none before the first.
    std::optional<qint64> lastFrameTime;
    qint64 windowStartNs = 0;
    // The player left the playing state during the window.
    bool interrupted = false;

    void countFrame(const QVideoFrame& frame)
    {
        QMutexLocker locker(&lock);
        if (!counting)
            return;
        const qint64 time = frame.startTime();
        // A frame offered again (the same picture time) is not a new frame;
        // frames without a time count each.
        if (time >= 0 && lastFrameTime && *lastFrameTime == time)
            return;
        if (time >= 0)
            lastFrameTime = time;
        ++frames;
    }

    void countShown()
    {
        QMutexLocker locker(&lock);
        if (counting)
            ++shown;
    }
};

PlaybackMeter::PlaybackMeter(QObject* parent) : PlaybackMeter(steadyNanoseconds, probedFrameRate, parent) {}

PlaybackMeter::PlaybackMeter(Clock clock, RateReader rateReader, QObject* parent)
    : QObject(parent), m_clock(std::move(clock)), m_rateReader(std::move(rateReader))
{
    m_timer.setInterval(publishIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &PlaybackMeter::publish);
}

PlaybackMeter::~PlaybackMeter()
{
    onStopped = nullptr;
    stop();
}

QMediaPlayer* PlaybackMeter::player() const
{
    return m_player;
}

bool PlaybackMeter::isRunning() const
{
    return m_counter != nullptr;
}

void PlaybackMeter::start(QMediaPlayer* player, QWindow* window)
{
    if (!player) {
        stop();
        return;
    }
    if (player == m_player && m_counter && PlayerSource::fileUrl(player->source()) == m_source) {
        m_window = window;
        return;
    }
    stop();
    measure(player, window);
}

void PlaybackMeter::measure(QMediaPlayer* player, QWindow* window)
{
    // Remembered even without a source, so that the source it gets later is measured.
    m_player = player;
    m_window = window;
    m_connections = std::make_unique<QObject>();
    QObject* context = m_connections.get();
    connect(player, &QMediaPlayer::sourceChanged, context, [this] {
        // A new clip on the same player: a fresh measurement of it.
        if (QMediaPlayer* same = m_player) {
            stop();
            measure(same, m_window);
        }
    });
    // A child of the player: QMediaPlayer leaves its own destroyed() unsent.
    auto* playerWatch = new QObject(player);
    m_playerWatch = playerWatch;
    connect(playerWatch, &QObject::destroyed, context, [this] { stop(); });

    // The file, not the gated URL the player reads it through: its rate is probed.
    const QUrl source = PlayerSource::fileUrl(player->source());
    if (source.isEmpty())
        return;
    m_source = source;
    ++m_generation;
    auto counter = std::make_shared<Counter>();
    counter->windowStartNs = m_clock();
    std::weak_ptr<Counter> weak = counter;
    if (QVideoSink* sink = player->videoSink()) {
        connect(
            sink, &QVideoSink::videoFrameChanged, context,
            [weak](const QVideoFrame& frame) {
                if (!frame.isValid())
                    return;
                if (const std::shared_ptr<Counter> shared = weak.lock())
                    shared->countFrame(frame);
            },
            Qt::DirectConnection);
    }
    if (auto* quickWindow = qobject_cast<QQuickWindow*>(window)) {
        connect(
            quickWindow, &QQuickWindow::frameSwapped, context,
            [weak] {
                if (const std::shared_ptr<Counter> shared = weak.lock())
                    shared->countShown();
            },
            Qt::DirectConnection);
    }
    connect(player, &QMediaPlayer::playbackStateChanged, context, [weak] {
        if (const std::shared_ptr<Counter> shared = weak.lock()) {
            QMutexLocker locker(&shared->lock);
            shared->interrupted = true;
        }
    });
    m_counter = std::move(counter);
    if (source != m_rateURL) {
        // The rate of another file says nothing about this one.
        m_nominalFrameRate = 0;
        loadRate(source);
    }
    m_timer.start();
}

void PlaybackMeter::loadRate(const QUrl& url)
{
    m_rateURL = url;
    const quint64 generation = m_generation;
    const RateReader reader = m_rateReader;
    // On the probe's own pool: a file that is slow to read must not take a
    // thread of the global pool, which drawing waits on.
    whenFinished(this, MediaProbe::run([reader, url] { return reader(url); }),
                 [this, generation, url](const std::optional<double>& rate) {
                     // A load that ends after the meter moved on to another
                     // source belongs to a clip no longer measured.
                     if (generation != m_generation || url != m_source || !rate)
                         return;
                     m_nominalFrameRate = *rate;
                 });
}

void PlaybackMeter::stop()
{
    const bool wasRunning = m_counter != nullptr;
    m_timer.stop();
    if (m_counter) {
        QMutexLocker locker(&m_counter->lock);
        m_counter->counting = false;
    }
    m_counter.reset();
    m_connections.reset();
    delete m_playerWatch.data();
    m_player = nullptr;
    m_source = QUrl();
    ++m_generation;
    m_reading = Reading{};
    m_shownPerSecond = 0;
    if (wasRunning && onStopped)
        onStopped();
}

void PlaybackMeter::publish()
{
    if (!m_counter)
        return;
    qint64 frames = 0;
    qint64 shown = 0;
    bool interrupted = false;
    const qint64 now = m_clock();
    double windowSeconds = 0;
    {
        QMutexLocker locker(&m_counter->lock);
        windowSeconds = double(now - m_counter->windowStartNs) / 1e9;
        frames = m_counter->frames;
        shown = m_counter->shown;
        interrupted = m_counter->interrupted;
        m_counter->frames = 0;
        m_counter->shown = 0;
        m_counter->interrupted = false;
        m_counter->windowStartNs = now;
    }
    // Rates over the measured window, so a late timer does not distort them;
    // a window too short to say anything is dropped.
    if (!(windowSeconds > 0.1))
        return;
    QScreen* screen = m_window && m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    Reading reading;
    reading.framesPerSecond = double(frames) / windowSeconds;
    reading.displayPerSecond = screen ? screen->refreshRate() : 0;
    reading.nominalFrameRate = m_nominalFrameRate;
    reading.isPlaying = !interrupted && m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
    m_reading = reading;
    m_shownPerSecond = double(shown) / windowSeconds;
    if (onReading)
        onReading(reading);
    emit readingPublished();
}

} // namespace vesperon

#include "moc_PlaybackMeter.cpp"
