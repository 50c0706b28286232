#include "OutputViewFixtures.h"
#include "RelayFixtures.h"

#include <OutputKit/Media/PlaybackMeter.h>

#include <MediaKit/Probe/MediaProbe.h>

#include <QGuiApplication>
#include <QMediaPlayer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <memory>

using namespace vesperon;
using namespace vesperon::test;

namespace {

constexpr qint64 nsPerSecond = 1'000'000'000;
// A ceiling, not a delay: the waiting macros return as soon as their condition holds.
constexpr int mediaTimeoutMs = 30000;

// A clock the test moves by hand, and a rate reader that answers at once.
struct MeterRig {
    // The clock and the counter must stay declared before the meter, because its constructor
    // copies both pointers and members are initialised in declaration order. The lambdas share
    // ownership, so a read still under way on another thread never touches a counter that went
    // away with the rig.
    std::shared_ptr<std::atomic<qint64>> now = std::make_shared<std::atomic<qint64>>(100 * nsPerSecond);
    std::shared_ptr<std::atomic<int>> rateReads = std::make_shared<std::atomic<int>>(0);
    PlaybackMeter meter;
    QList<PlaybackReading> published;
    int stops = 0;

    explicit MeterRig(double rate = 30)
        : meter([clock = now] { return clock->load(); },
                [reads = rateReads, rate](const QUrl&) -> std::optional<double> {
                    ++*reads;
                    return rate;
                })
    {
        // Both callbacks capture this, so a rig must stay where it was built and not be copied or
        // moved.
        meter.onReading = [this](const PlaybackReading& reading) { published.append(reading); };
        meter.onStopped = [this] { ++stops; };
    }
    // Fractions of a second survive the conversion: 0.5 becomes 500,000,000 ns.
    void advance(double seconds) { *now += qint64(seconds * nsPerSecond); }
};

} // namespace

class TestPlaybackMeter : public QObject {
    Q_OBJECT

private slots:
    void ratesOverTheMeasuredWindow_data();
    void ratesOverTheMeasuredWindow();
    void loadsTheDeclaredRateOncePerFile();
    void startingAgainOnTheSameSourceKeepsCounting();
    void newSourceOnTheSamePlayerStartsAFreshWindow();
    void lateRateOfAnEarlierSourceIsIgnored();
    void stopClearsTheReadingWithoutPublishing();
    void playerThatGoesAwayEndsTheMeasurement();
    void framesWithheldWhilePlayingAreDropping();
    void slowRateReadsLeaveTheGlobalPoolFree();

private:
    QTemporaryDir m_dir;
};

void TestPlaybackMeter::ratesOverTheMeasuredWindow_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<bool>("repeatTimes");
    QTest::addColumn<double>("windowSeconds");
    QTest::addColumn<bool>("publishes");
    QTest::addColumn<double>("framesPerSecond");
    QTest::addColumn<bool>("dropping");

    QTest::newRow("30 in a second") << 30 << false << 1.0 << true << 30.0 << false;
    // The divisor is the time that really passed, not a nominal second: 60 frames / 2.0 s = 30.
    QTest::newRow("late timer: 60 in two seconds") << 60 << false << 2.0 << true << 30.0 << false;
    QTest::newRow("25 of 30") << 25 << false << 1.0 << true << 25.0 << true;
    // 55 / 2.0 = 27.5, about 92% of the declared 30, is tolerated, while 25, about 83%, counts as
    // dropping. The threshold lies between these two rows.
    QTest::newRow("27.5 of 30") << 55 << false << 2.0 << true << 27.5 << false;
    QTest::newRow("each frame offered twice") << 30 << true << 1.0 << true << 30.0 << false;
    // Zero frames is no drop here because the player is not playing;
    // framesWithheldWhilePlayingAreDropping covers the opposite case.
    QTest::newRow("paused: no frames") << 0 << false << 1.0 << true << 0.0 << false;
    // Three frames in 0.1 s would also come to 30, but so short a window must give no reading at
    // all.
    QTest::newRow("window of 0.1 s") << 3 << false << 0.1 << false << 0.0 << false;
}

void TestPlaybackMeter::ratesOverTheMeasuredWindow()
{
    QFETCH(int, frames);
    QFETCH(bool, repeatTimes);
    QFETCH(double, windowSeconds);
    QFETCH(bool, publishes);
    QFETCH(double, framesPerSecond);
    QFETCH(bool, dropping);

    MeterRig rig;
    FedPlayer source;
    rig.meter.start(&source.player);
    QVERIFY(rig.meter.isRunning());
    // The declared rate arrives asynchronously. Publishing before it is there would leave the
    // nominal rate, and so the dropping verdict, without its reference.
    QTRY_COMPARE(rig.meter.nominalFrameRate(), 30.0);

    for (int index = 0; index < frames; ++index) {
        // Each index gets its own time (0, 33,333, 66,666 and so on), and the meter tells frames
        // apart by it: with repeatTimes, 60 calls to feed must still count as 30 frames.
        const qint64 time = index * 33'333;
        source.feed(Qt::red, time);
        if (repeatTimes)
            source.feed(Qt::red, time);
    }
    rig.advance(windowSeconds);
    rig.meter.publish();

    QCOMPARE(rig.published.size(), publishes ? 1 : 0);
    if (!publishes) {
        // Besides not calling onReading, the meter must keep its held reading at the default.
        QCOMPARE(rig.meter.reading(), PlaybackReading());
        return;
    }
    const PlaybackReading reading = rig.published.first();
    QCOMPARE(reading, rig.meter.reading());
    QCOMPARE(reading.framesPerSecond, framesPerSecond);
    QCOMPARE(reading.nominalFrameRate, 30.0);
    // The fed player never plays.
    QVERIFY(!reading.isPlaying);
    QCOMPARE(reading.isDropping(), dropping);
    QVERIFY(reading.displayPerSecond > 0);
}

void TestPlaybackMeter::loadsTheDeclaredRateOncePerFile()
{
    MeterRig rig(24);
    FedPlayer first;
    FedPlayer second;
    rig.meter.start(&first.player);
    QTRY_COMPARE(rig.meter.nominalFrameRate(), 24.0);
    // Another player on the same file keeps the rate it has.
    rig.meter.start(&second.player);
    // Compared at once rather than waited for: the rate must survive the change of player, not
    // vanish and be read again.
    QCOMPARE(rig.meter.nominalFrameRate(), 24.0);
    QCOMPARE(rig.rateReads->load(), 1);
}

// A second start() on the same source must be a no-op. The 10 frames before it and the 20 after it
// add up to 30 in one second; a restarted count would give 20.
void TestPlaybackMeter::startingAgainOnTheSameSourceKeepsCounting()
{
    MeterRig rig;
    FedPlayer source;
    rig.meter.start(&source.player);
    for (int index = 0; index < 10; ++index)
        source.feed(Qt::red, index);
    rig.meter.start(&source.player);
    for (int index = 10; index < 30; ++index)
        source.feed(Qt::red, index);
    rig.advance(1);
    rig.meter.publish();
    QCOMPARE(rig.published.size(), 1);
    QCOMPARE(rig.published.first().framesPerSecond, 30.0);
    QCOMPARE(rig.stops, 0);
}

// The meter has to notice the source change by itself, as start() is not called again. Only the 30
// later frames over the later 1 s may count, giving 30; carrying the old window on would give 40 /
// 1.5, about 26.7.
void TestPlaybackMeter::newSourceOnTheSamePlayerStartsAFreshWindow()
{
    MeterRig rig;
    FedPlayer source;
    rig.meter.start(&source.player);
    for (int index = 0; index < 10; ++index)
        source.feed(Qt::red, index);
    rig.advance(0.5);

    source.player.setSource(QUrl::fromLocalFile(QStringLiteral("/nonexistent/next.webm")));
    QVERIFY(rig.meter.isRunning());
    for (int index = 0; index < 30; ++index)
        source.feed(Qt::green, 1000 + index);
    rig.advance(1);
    rig.meter.publish();
    QCOMPARE(rig.published.size(), 1);
    QCOMPARE(rig.published.first().framesPerSecond, 30.0);
}

void TestPlaybackMeter::lateRateOfAnEarlierSourceIsIgnored()
{
    auto now = std::make_shared<std::atomic<qint64>>(0);
    auto release = std::make_shared<QSemaphore>();
    const QUrl slow = QUrl::fromLocalFile(QStringLiteral("/nonexistent/slow.webm"));
    PlaybackMeter meter([now] { return now->load(); },
                        [release, slow](const QUrl& url) -> std::optional<double> {
                            if (url == slow) {
                                // Holds this read until the test lets go, so the answer for the
                                // earlier source comes after the one for the later source.
                                release->acquire();
                                return 60.0;
                            }
                            return 24.0;
                        });
    FedPlayer source(slow);
    meter.start(&source.player);
    source.player.setSource(QUrl::fromLocalFile(QStringLiteral("/nonexistent/fast.webm")));
    QTRY_COMPARE(meter.nominalFrameRate(), 24.0);

    release->release();
    // The late result must have had its chance to arrive before the final check, or the test would
    // pass too early. The pool is drained first, then the events posted to this thread are
    // delivered.
    MediaProbe::pool()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(meter.nominalFrameRate(), 24.0);
}

void TestPlaybackMeter::stopClearsTheReadingWithoutPublishing()
{
    MeterRig rig;
    FedPlayer source;
    rig.meter.start(&source.player);
    for (int index = 0; index < 30; ++index)
        source.feed(Qt::red, index);
    rig.advance(1);
    rig.meter.publish();
    QCOMPARE(rig.published.size(), 1);
    QVERIFY(rig.meter.reading().framesPerSecond > 0);

    // Starting on no player is a stop: the reading is cleared and onStopped fires, but no empty
    // reading is published.
    rig.meter.start(nullptr);
    QVERIFY(!rig.meter.isRunning());
    QCOMPARE(rig.meter.reading(), PlaybackReading());
    QCOMPARE(rig.published.size(), 1);
    QCOMPARE(rig.stops, 1);
    // A stopped meter publishes nothing.
    rig.advance(1);
    rig.meter.publish();
    QCOMPARE(rig.published.size(), 1);
    // Stopping a meter that is already stopped must not fire onStopped a second time.
    rig.meter.stop();
    QCOMPARE(rig.stops, 1);
}

void TestPlaybackMeter::playerThatGoesAwayEndsTheMeasurement()
{
    MeterRig rig;
    auto source = std::make_unique<FedPlayer>();
    rig.meter.start(&source->player);
    QVERIFY(rig.meter.isRunning());
    // Destroys the player under a running meter. The checks follow without an event loop turn, so
    // the meter must let go during the destruction itself.
    source.reset();
    QVERIFY(!rig.meter.isRunning());
    QCOMPARE(rig.stops, 1);
    QVERIFY(!rig.meter.player());
}

void TestPlaybackMeter::framesWithheldWhilePlayingAreDropping()
{
    VESPERON_REQUIRE_CLIP_TOOL();
    QVERIFY(m_dir.isValid());
    const QString clip = makeClip(QDir(m_dir.path()), QStringLiteral("long.webm"), QStringLiteral("blue"), 300);
    QVERIFY(!clip.isEmpty());
    // A player that plays but whose frames never reach a sink.
    QMediaPlayer player;
    player.setSource(QUrl::fromLocalFile(clip));
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playbackState(), QMediaPlayer::PlayingState, mediaTimeoutMs);

    MeterRig rig;
    // The player is already playing at this point, so the meter must take up its present state and
    // not rely on seeing a change to it.
    rig.meter.start(&player);
    QTRY_COMPARE(rig.meter.nominalFrameRate(), 30.0);
    rig.advance(1);
    rig.meter.publish();
    QCOMPARE(rig.published.size(), 1);
    const PlaybackReading reading = rig.published.first();
    QCOMPARE(reading.framesPerSecond, 0.0);
    QVERIFY(reading.isPlaying);
    QVERIFY(reading.isDropping());
    player.stop();
}

// Eight videos on air whose files take long to read: their rates are read on
// the media probe's pool, off the main thread, and Qt's global pool, which
// drawing waits on, still runs a task at once.
void TestPlaybackMeter::slowRateReadsLeaveTheGlobalPoolFree()
{
    auto release = std::make_shared<QSemaphore>();
    auto started = std::make_shared<QSemaphore>();
    auto onMainThread = std::make_shared<std::atomic<bool>>(false);
    QThread* const mainThread = QThread::currentThread();
    // At least as many reads as the global pool has threads: with 16 threads, 16 meters. Were the
    // reads on that pool, they would block every thread and the task below could not start.
    const int onAir = std::max(8, QThreadPool::globalInstance()->maxThreadCount());
    std::vector<std::unique_ptr<FedPlayer>> players;
    std::vector<std::unique_ptr<PlaybackMeter>> meters;
    for (int index = 0; index < onAir; ++index) {
        players.push_back(
            std::make_unique<FedPlayer>(QUrl::fromLocalFile(QStringLiteral("/nonexistent/slow%1.mp4").arg(index))));
        meters.push_back(std::make_unique<PlaybackMeter>(
            [] { return qint64(0); },
            [release, started, onMainThread, mainThread](const QUrl&) -> std::optional<double> {
                // Noted in a flag and checked later, since QVERIFY returns without a value and
                // cannot be used in a lambda that returns one.
                if (QThread::currentThread() == mainThread)
                    *onMainThread = true;
                started->release();
                release->acquire();
                return 25.0;
            }));
        meters.back()->start(&players.back()->player);
    }
    // One started read is enough; how many the probe's pool runs side by side is left open.
    QVERIFY(started->tryAcquire(1, 10000));

    QSemaphore ran;
    // tryStart() refuses when no thread is free instead of queueing the task, so a full pool shows
    // up at once.
    QVERIFY(QThreadPool::globalInstance()->tryStart([&ran] { ran.release(); }));
    QVERIFY(ran.tryAcquire(1, 10000));
    QVERIFY(!*onMainThread);

    // One permit for each meter, as every read takes one.
    release->release(onAir);
    for (const std::unique_ptr<PlaybackMeter>& meter : meters)
        QTRY_COMPARE(meter->nominalFrameRate(), 25.0);
    QVERIFY(!*onMainThread);
}

int main(int argc, char** argv)
{
    prepareSoftwareScene();
    QGuiApplication app(argc, argv);
    TestPlaybackMeter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PlaybackMeter.moc"
