/*
 * Exercises a loop that plays one clip on two players in turn, each with its own video layer, and
 * crossfades between them shortly before the clip ends. At a seam the front changes first, which
 * onFrontChanged reports; then the new layer fades in, and seamFinished ends the seam. The tests
 * count swaps through that callback and judge the picture by layer opacity or by grabbing the
 * window. They cover which clips can loop, loading, a full turn of both players, and a pause or
 * teardown in mid-seam. Tests that need the generated clip are guarded by
 * VESPERON_REQUIRE_CLIP_TOOL.
 */
#include "OutputViewFixtures.h"

#include <OutputKit/Media/SeamlessLoop.h>

#include <QGuiApplication>
#include <QMediaPlayer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace vesperon;
using namespace vesperon::test;

namespace {

constexpr int mediaTimeoutMs = 30000;

bool isPlaying(QMediaPlayer* player)
{
    // Accepts null, so a missing player counts as not playing.
    return player && player->playbackState() == QMediaPlayer::PlayingState;
}

// The index of the one layer fully shown with the other hidden; -1 otherwise.
int visibleLayer(const SeamlessLoop& loop)
{
    const double first = loop.videoLayer(0)->opacity();
    const double second = loop.videoLayer(1)->opacity();
    // Exact comparison is intended: in mid-fade, say 1.0 below and 0.4 on top, neither case
    // matches and the result is -1.
    if (first == 1.0 && second == 0.0)
        return 0;
    // Layer 1 is on top: once it is opaque, layer 0 beneath it is not seen.
    if (second == 1.0)
        return 1;
    return -1;
}

} // namespace

class TestSeamlessLoop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void loopsOnlyLongEnoughClips_data();
    void loopsOnlyLongEnoughClips();
    void nothingPlaysBeforeStart();
    void noPlayerIsPausedWhileItLoads();
    void playersTakeTurnsWithoutBlackAtTheSeam();
    void pausingDuringTheSeamLeavesOneVisiblePausedPlayer();
    void tearDownDuringTheSeamStopsEverything();

private:
    std::unique_ptr<SeamlessLoop> makeLoop(QQuickItem* parent, double duration);
    // Waits for the next swap and returns once it has begun.
    bool waitForSwap(SeamlessLoop& loop, int& swaps);

    QTemporaryDir m_dir;
    // Stays empty when the clip tool is not available.
    QString m_blueClip;
};

void TestSeamlessLoop::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Returns without failing or skipping, because either one here would take down the whole run,
    // including loopsOnlyLongEnoughClips, which needs no clip.
    if (!clipToolAvailable())
        return;
    // 2.5 s: a seam every two seconds.
    m_blueClip = makeClip(QDir(m_dir.path()), QStringLiteral("blue.webm"), QStringLiteral("blue"), 75);
    QVERIFY(!m_blueClip.isEmpty());
}

std::unique_ptr<SeamlessLoop> TestSeamlessLoop::makeLoop(QQuickItem* parent, double duration)
{
    // The duration is the caller's word, so it has to agree with the clip: 2.5 for the 75 frames
    // made above.
    return SeamlessLoop::make(QUrl::fromLocalFile(m_blueClip), duration, parent, VideoLayer::Kind::software,
                              MediaCue::Fit::stretch, SeamlessLoop::Audio{});
}

bool TestSeamlessLoop::waitForSwap(SeamlessLoop& loop, int& swaps)
{
    const int before = swaps;
    // The count rises only through the caller's onFrontChanged, so that must be set first, and the
    // loop must be started, or the wait ends at once. A loop that stops also ends the wait early;
    // the second comparison turns that into false. A swap from before the call does not count.
    return QTest::qWaitFor([&] { return swaps > before || !loop.isRunning(); }, mediaTimeoutMs) && swaps > before;
}

void TestSeamlessLoop::loopsOnlyLongEnoughClips_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<bool>("loops");
    QTest::addColumn<double>("boundary");

    // The boundary is half a second before the end: 2.0 - 0.5 = 1.5, and 10.0 - 0.5 = 9.5. Two
    // seconds is the shortest clip accepted.
    QTest::newRow("exactly 2 s") << 2.0 << true << 1.5;
    QTest::newRow("1.99 s") << 1.99 << false << 0.0;
    QTest::newRow("10 s") << 10.0 << true << 9.5;
    // NaN and infinity must be turned away explicitly in effect, as neither yields a usable
    // boundary.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false << 0.0;
    QTest::newRow("endless") << std::numeric_limits<double>::infinity() << false << 0.0;
    QTest::newRow("negative") << -3.0 << false << 0.0;
}

void TestSeamlessLoop::loopsOnlyLongEnoughClips()
{
    QFETCH(double, duration);
    QFETCH(bool, loops);
    QFETCH(double, boundary);

    QQuickItem host;
    host.setSize(QSizeF(320, 180));
    const std::unique_ptr<SeamlessLoop> loop =
        SeamlessLoop::make(QUrl::fromLocalFile(QStringLiteral("/nonexistent/clip.webm")), duration, &host,
                           VideoLayer::Kind::software, MediaCue::Fit::fill, SeamlessLoop::Audio{});
    QCOMPARE(bool(loop), loops);
    if (!loop)
        return;
    QCOMPARE(loop->boundarySeconds(), boundary);
    QCOMPARE(loop->layer()->parentItem(), &host);
    QCOMPARE(loop->layer()->size(), QSizeF(320, 180));
    QVERIFY(loop->player(0) != loop->player(1));
    // Only indexes 0 and 1 have a player; others give null.
    QVERIFY(!loop->player(2));
}

void TestSeamlessLoop::nothingPlaysBeforeStart()
{
    VESPERON_REQUIRE_CLIP_TOOL();
    QQuickItem host;
    const std::unique_ptr<SeamlessLoop> loop = makeLoop(&host, 2.5);
    QVERIFY(loop);
    QCOMPARE(loop->front(), 0);
    QCOMPARE(loop->currentPlayer(), loop->player(0));
    QCOMPARE(visibleLayer(*loop), 0);
    // Once both have their file, neither plays.
    QTRY_VERIFY(!loop->player(0)->source().isEmpty() && !loop->player(1)->source().isEmpty());
    QVERIFY(!isPlaying(loop->player(0)));
    QVERIFY(!isPlaying(loop->player(1)));

    loop->start();
    QTRY_VERIFY_WITH_TIMEOUT(isPlaying(loop->player(0)), mediaTimeoutMs);
    QVERIFY(!isPlaying(loop->player(1)));
}

// Qt 6.4 flushes a stopped player it is told to pause, and a flush while the
// decoder still links its outputs can freeze the main thread: the waiting
// player, and an operator's pause in the first moments, reach the players only
// once they have loaded.
void TestSeamlessLoop::noPlayerIsPausedWhileItLoads()
{
    VESPERON_REQUIRE_CLIP_TOOL();
    QQuickItem host;
    const std::unique_ptr<SeamlessLoop> loop = makeLoop(&host, 2.5);
    QVERIFY(loop);
    // The media status at the moment of each pause. It has to be noted then, since by the end both
    // players have loaded.
    QList<QMediaPlayer::MediaStatus> pausedWhile;
    for (int index = 0; index < 2; ++index) {
        QMediaPlayer* player = loop->player(index);
        connect(player, &QMediaPlayer::playbackStateChanged, this,
                [&pausedWhile, player](QMediaPlayer::PlaybackState state) {
                    if (state == QMediaPlayer::PausedState)
                        pausedWhile.append(player->mediaStatus());
                });
    }
    loop->start();
    // The operator pauses as soon as the loop has its file.
    bool pausedEarly = false;
    // Queued, so the pause comes on a later turn of the event loop and not from inside the
    // player's own change of source, yet still early in loading.
    connect(
        loop->player(1), &QMediaPlayer::sourceChanged, this,
        [&] {
            pausedEarly = true;
            loop->pause();
        },
        Qt::QueuedConnection);
    QTRY_VERIFY(pausedEarly);

    // The early pause must not be lost: it takes effect on both players once they can accept it.
    QTRY_VERIFY_WITH_TIMEOUT(loop->player(0)->playbackState() == QMediaPlayer::PausedState &&
                                 loop->player(1)->playbackState() == QMediaPlayer::PausedState,
                             mediaTimeoutMs);
    QVERIFY2(!pausedWhile.contains(QMediaPlayer::LoadingMedia), "a player was paused while it loaded");
    QCOMPARE(loop->front(), 0);
    QCOMPARE(visibleLayer(*loop), 0);

    // Starting again plays the front player only.
    loop->start();
    QTRY_VERIFY_WITH_TIMEOUT(isPlaying(loop->player(0)), mediaTimeoutMs);
    QVERIFY(!isPlaying(loop->player(1)));
}

void TestSeamlessLoop::playersTakeTurnsWithoutBlackAtTheSeam()
{
    VESPERON_REQUIRE_CLIP_TOOL();
    auto window = shownWindow(QSize(320, 180));
    QVERIFY(window);
    QQuickItem* host = window->contentItem();
    const std::unique_ptr<SeamlessLoop> loop = makeLoop(host, 2.5);
    QVERIFY(loop);
    loop->setGeometry(QSizeF(320, 180));
    int swaps = 0;
    QList<QMediaPlayer*> playersAtSwap;
    // The callback sees currentPlayer() already pointing at the new front, which the check on
    // playersAtSwap relies on.
    loop->onFrontChanged = [&] {
        ++swaps;
        playersAtSwap.append(loop->currentPlayer());
    };
    loop->start();
    // Waits for the first blue frame, so that the empty window before it is not mistaken for black
    // at a seam.
    QTRY_VERIFY_WITH_TIMEOUT(isNear(colorAt(window->grabWindow(), 0.5, 0.5), Qt::blue), mediaTimeoutMs);

    // Set up before the first swap, so that no end of a seam is missed; its count is compared with
    // the turn number.
    QSignalSpy finished(loop.get(), &SeamlessLoop::seamFinished);
    for (int turn = 1; turn <= 2; ++turn) {
        QVERIFY(waitForSwap(*loop, swaps));
        // Told before the new front player takes over.
        QCOMPARE(loop->front(), turn % 2);
        QCOMPARE(playersAtSwap.last(), loop->player(turn % 2));
        // Grabs all through the seam: never black, never dimmed.
        const QDeadlineTimer deadline(mediaTimeoutMs);
        while (finished.count() < turn && !deadline.hasExpired()) {
            const QColor centre = colorAt(window->grabWindow(), 0.5, 0.5);
            QVERIFY2(isNear(centre, Qt::blue), qPrintable(centre.name()));
            // Runs the event loop so that the fade can advance between grabs, for 30 ms at most or
            // until the seam ends.
            finished.wait(30);
        }
        QCOMPARE(finished.count(), turn);
        QCOMPARE(visibleLayer(*loop), loop->front());
        // The outgoing player may stop a little after the seam, so this is waited for; the front
        // must be playing right away.
        QTRY_VERIFY(!isPlaying(loop->player(1 - loop->front())));
        QVERIFY(isPlaying(loop->currentPlayer()));
    }
    QCOMPARE(swaps, 2);
}

void TestSeamlessLoop::pausingDuringTheSeamLeavesOneVisiblePausedPlayer()
{
    VESPERON_REQUIRE_CLIP_TOOL();
    auto window = shownWindow(QSize(320, 180));
    QVERIFY(window);
    const std::unique_ptr<SeamlessLoop> loop = makeLoop(window->contentItem(), 2.5);
    QVERIFY(loop);
    int swaps = 0;
    loop->onFrontChanged = [&] { ++swaps; };
    loop->start();
    QVERIFY(waitForSwap(*loop, swaps));
    // Wait until the new front is fading in, then pause in the middle of it.
    QTRY_VERIFY_WITH_TIMEOUT(loop->isCrossfading(), mediaTimeoutMs);
    loop->pause();

    // Checked without returning to the event loop: pause() itself must finish the seam and leave
    // the front layer fully shown, not caught between two opacities.
    QVERIFY(!loop->isSeamInProgress());
    const int visible = visibleLayer(*loop);
    QCOMPARE(visible, loop->front());
    QTRY_VERIFY(!isPlaying(loop->player(0)) && !isPlaying(loop->player(1)));

    loop->start();
    // Resuming continues with the layer that was left visible; the other player must stay still.
    QTRY_VERIFY_WITH_TIMEOUT(isPlaying(loop->player(visible)), mediaTimeoutMs);
    QVERIFY(!isPlaying(loop->player(1 - visible)));
}

void TestSeamlessLoop::tearDownDuringTheSeamStopsEverything()
{
    VESPERON_REQUIRE_CLIP_TOOL();
    auto window = shownWindow(QSize(320, 180));
    QVERIFY(window);
    const std::unique_ptr<SeamlessLoop> loop = makeLoop(window->contentItem(), 2.5);
    QVERIFY(loop);
    int swaps = 0;
    loop->onFrontChanged = [&] { ++swaps; };
    loop->start();
    QVERIFY(waitForSwap(*loop, swaps));
    // The loop object outlives its teardown, so the players and the layer can still be queried
    // below.
    loop->tearDown();

    QVERIFY(!loop->isRunning());
    QVERIFY(!loop->isSeamInProgress());
    // The layer must be out of the window's item tree at once, while the players may take a moment
    // to stop.
    QVERIFY(!loop->layer()->parentItem());
    QTRY_VERIFY(!isPlaying(loop->player(0)) && !isPlaying(loop->player(1)));
    // The abandoned seam must not report a further change of front.
    QCOMPARE(swaps, 1);
}

int main(int argc, char** argv)
{
    prepareSoftwareScene();
    QGuiApplication app(argc, argv);
    TestSeamlessLoop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SeamlessLoop.moc"
