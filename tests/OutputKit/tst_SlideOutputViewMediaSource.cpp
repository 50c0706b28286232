/*
 * Checks where a slide output view takes its video from: players of its own, a relay fed by
 * another view's player, or a still poster. The relay tests attach a hand-fed player and use cues
 * without a file, so they need no real decoding; the mirror and poster tests play short clips made
 * once before the tests run. Player, listener and subscriber counts tell which source is in use,
 * and window grabs show that its pictures reach the screen. A view listens to its relay even while
 * that relay has no player, and this lets it switch back and forth as players come and go.
 */
#include "OutputViewFixtures.h"
#include "RelayFixtures.h"

#include <OutputKit/Media/FrameRelay.h>
#include <OutputKit/Media/PosterFrame.h>
#include <OutputKit/Outputs/SlideOutputView.h>

#include <QGuiApplication>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// An upper bound for waits on real clips; the waiting macros go on as soon as their condition
// holds, so the size costs time only on failure.
constexpr int mediaTimeoutMs = 30000;

// The file does not exist, so any colour seen with this cue must have come through the relay. A
// decoding view still makes a player for it, which keeps the player counts meaningful. Different
// names give different cues.
MediaCue missingClip(const QString& name)
{
    return clipCue(QStringLiteral("/nonexistent/%1.webm").arg(name));
}

OutputState withBackground(const MediaCue& cue)
{
    OutputState state;
    state.backgroundMedia = cue;
    return state;
}

} // namespace

class TestSlideOutputViewMediaSource : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void settingTheSameSourceDoesNothing();
    void relayedViewShowsRelayedFramesWithoutPlayers();
    void relayLosingItsSourceRebuildsWithOwnPlayers();
    void zeroWidthViewRebuildsOnItsFirstLayout();
    void retiredRelayedLayersAreFreed();
    void mirrorFollowsTheAudienceThroughLoopsAndNewClips();
    void posterTime_data();
    void posterTime();
    void posterViewShowsAStillWithoutPlaying();

private:
    // Owns the clip files and deletes them when the test object goes, so the paths below stay
    // usable through every test.
    QTemporaryDir m_dir;
    QString m_blueLoop;
    QString m_redLoop;
};

void TestSlideOutputViewMediaSource::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Without the tool the paths stay empty and set-up still succeeds; a failure here would make
    // Qt Test skip the tests that need no clip as well.
    if (!clipToolAvailable())
        return;
    // Half a second each, so a loop wraps often.
    m_blueLoop = makeClip(QDir(m_dir.path()), QStringLiteral("blue.webm"), QStringLiteral("blue"), 15);
    m_redLoop = makeClip(QDir(m_dir.path()), QStringLiteral("red.webm"), QStringLiteral("red"), 15);
    QVERIFY(!m_blueLoop.isEmpty());
    QVERIFY(!m_redLoop.isEmpty());
}

void TestSlideOutputViewMediaSource::settingTheSameSourceDoesNothing()
{
    SlideOutputView view;
    view.setCrossfadeDuration(0);
    auto first = std::make_shared<FrameRelay>();
    auto second = std::make_shared<FrameRelay>();
    FedPlayer source;
    first->attach(&source.player);
    view.apply(withBackground(missingClip(QStringLiteral("a"))), false);
    QCOMPARE(view.playerCount(), 1);

    view.setMediaSource(SlideOutputView::MediaSource::relayed(first));
    QVERIFY(view.isRelaying());
    QCOMPARE(first->listenerCount(), 1);
    QCOMPARE(view.playerCount(), 0);
    // The player count would be 0 after a needless rebuild too, so only the generation can show
    // that setting the same relay again rebuilt nothing.
    const quint64 built = view.mediaGeneration();

    view.setMediaSource(SlideOutputView::MediaSource::relayed(first));
    QCOMPARE(view.mediaGeneration(), built);

    // Another relay without a source: the listener moves and the view decodes.
    view.setMediaSource(SlideOutputView::MediaSource::relayed(second));
    QCOMPARE(first->listenerCount(), 0);
    QCOMPARE(second->listenerCount(), 1);
    QVERIFY(!view.isRelaying());
    QCOMPARE(view.playerCount(), 1);
    QVERIFY(view.mediaGeneration() > built);
}

void TestSlideOutputViewMediaSource::relayedViewShowsRelayedFramesWithoutPlayers()
{
    auto window = shownWindow();
    QVERIFY(window);
    SlideOutputView& mirror = window->view();
    auto relay = std::make_shared<FrameRelay>();
    FedPlayer audience;
    relay->attach(&audience.player);
    mirror.setMediaSource(SlideOutputView::MediaSource::relayed(relay));
    mirror.apply(withBackground(missingClip(QStringLiteral("a"))), false);

    QCOMPARE(mirror.playerCount(), 0);
    QVERIFY(!mirror.frameSourcePlayer());
    QCOMPARE(relay->subscriberCount(), 1);
    audience.feed(Qt::red);
    QTRY_VERIFY(isNear(colorAt(window->grabWindow(), 0.5, 0.5), Qt::red));
    // A second colour shows that the view follows new frames and does not just keep the first.
    audience.feed(Qt::green);
    QTRY_VERIFY(isNear(colorAt(window->grabWindow(), 0.5, 0.5), Qt::green));
}

void TestSlideOutputViewMediaSource::relayLosingItsSourceRebuildsWithOwnPlayers()
{
    SlideOutputView mirror;
    mirror.setCrossfadeDuration(0);
    auto relay = std::make_shared<FrameRelay>();
    FedPlayer audience;
    relay->attach(&audience.player);
    mirror.setMediaSource(SlideOutputView::MediaSource::relayed(relay));
    mirror.apply(withBackground(missingClip(QStringLiteral("a"))), false);
    QCOMPARE(mirror.playerCount(), 0);
    QCOMPARE(relay->subscriberCount(), 1);

    // The view reacts within the call, so the checks need no event loop. It gives up its frame
    // subscription but goes on listening, which is how the later attach brings it back to
    // relaying.
    relay->detach();
    QVERIFY(!mirror.isRelaying());
    QCOMPARE(mirror.playerCount(), 1);
    QCOMPARE(relay->subscriberCount(), 0);
    QCOMPARE(mirror.currentCue(), missingClip(QStringLiteral("a")));

    relay->attach(&audience.player);
    QVERIFY(mirror.isRelaying());
    QCOMPARE(mirror.playerCount(), 0);
    QCOMPARE(relay->subscriberCount(), 1);
}

void TestSlideOutputViewMediaSource::zeroWidthViewRebuildsOnItsFirstLayout()
{
    SlideOutputView mirror;
    mirror.setCrossfadeDuration(0);
    mirror.setSize(QSizeF(0, 0));
    mirror.apply(withBackground(missingClip(QStringLiteral("a"))), false);
    auto relay = std::make_shared<FrameRelay>();
    FedPlayer audience;
    relay->attach(&audience.player);

    mirror.setMediaSource(SlideOutputView::MediaSource::relayed(relay));
    // With no area to lay out, the switch is only noted: the player built earlier stays until the
    // view gets a size.
    QVERIFY(mirror.needsMediaRebuild());
    QCOMPARE(mirror.playerCount(), 1);

    mirror.setSize(QSizeF(640, 360));
    QVERIFY(!mirror.needsMediaRebuild());
    QCOMPARE(mirror.playerCount(), 0);
    QCOMPARE(relay->subscriberCount(), 1);
}

void TestSlideOutputViewMediaSource::retiredRelayedLayersAreFreed()
{
    auto window = shownWindow();
    QVERIFY(window);
    SlideOutputView& mirror = window->view();
    auto relay = std::make_shared<FrameRelay>();
    FedPlayer audience;
    relay->attach(&audience.player);
    mirror.setMediaSource(SlideOutputView::MediaSource::relayed(relay));

    mirror.apply(withBackground(missingClip(QStringLiteral("start"))), false);
    // Each picture layer keeps one video layer once it has shown video: after
    // the first changes have used all four, nothing more may pile up.
    int itemsAfterFirstChanges = 0;
    // Neighbouring names always differ (clip6 is followed by clip0), so each round really changes
    // the background. Every third round adds a foreground, hence at most two subscribers at a
    // time.
    for (int change = 0; change < 500; ++change) {
        const QString name = QStringLiteral("clip%1").arg(change % 7);
        OutputState state = withBackground(missingClip(name));
        if (change % 3 == 0)
            state.foregroundMedia = missingClip(name + QStringLiteral("-fg"));
        mirror.apply(state, false);
        QVERIFY(relay->subscriberCount() <= 2);
        // Twelve rounds have run by now, four of them with a foreground (0, 3, 6 and 9). This
        // round and the last one, 499, both have none, so the two item counts compare like with
        // like.
        if (change == 11)
            itemsAfterFirstChanges = int(mirror.findChildren<QQuickItem*>().size());
    }
    QCOMPARE(mirror.playerCount(), 0);
    QCOMPARE(relay->listenerCount(), 1);
    QVERIFY(int(mirror.findChildren<QQuickItem*>().size()) <= itemsAfterFirstChanges);

    mirror.teardown();
    mirror.apply(OutputState(), false);
    QCOMPARE(relay->subscriberCount(), 0);
}

void TestSlideOutputViewMediaSource::mirrorFollowsTheAudienceThroughLoopsAndNewClips()
{
    VESPERON_REQUIRE_CLIP_TOOL();
    auto audienceWindow = shownWindow(QSize(320, 180));
    auto mirrorWindow = shownWindow(QSize(320, 180));
    QVERIFY(audienceWindow && mirrorWindow);
    SlideOutputView& audience = audienceWindow->view();
    SlideOutputView& mirror = mirrorWindow->view();
    auto relay = std::make_shared<FrameRelay>();
    mirror.setMediaSource(SlideOutputView::MediaSource::relayed(relay));

    // What the output window controller does with every state.
    auto show = [&](const OutputState& state) {
        // The relay is attached last because the audience has its player for the new cue only
        // after applying the state. On the first call the relay is still empty until then, and
        // attaching is what puts the mirror on relayed frames.
        audience.apply(state, false);
        mirror.apply(state, false);
        relay->attach(audience.frameSourcePlayer());
    };
    show(withBackground(clipCue(m_blueLoop)));
    QVERIFY(mirror.isRelaying());
    QCOMPARE(mirror.playerCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(isNear(colorAt(audienceWindow->grabWindow(), 0.5, 0.5), Qt::blue), mediaTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(isNear(colorAt(mirrorWindow->grabWindow(), 0.5, 0.5), Qt::blue), mediaTimeoutMs);

    // Ten passes of the loop; the mirror is still fed after them.
    QMediaPlayer* player = audience.frameSourcePlayer();
    QVERIFY(player);
    int wraps = 0;
    qint64 furthest = 0;
    connect(player, &QMediaPlayer::positionChanged, this, [&](qint64 position) {
        // A drop of more than 200 ms counts as a new pass; smaller steps back are ignored. From a
        // furthest position of 480, a report of 20 counts (220 < 480) and the mark falls to 20.
        // Were it left at 480, the next reports below 280 would count as further passes.
        if (position + 200 < furthest) {
            ++wraps;
            furthest = position;
        }
        furthest = std::max(furthest, position);
    });
    QTRY_VERIFY_WITH_TIMEOUT(wraps >= 10, 6 * mediaTimeoutMs);
    // A blue mirror alone could be showing an old frame, so the relay must also push more than
    // five new ones after the tenth pass.
    const quint64 pushed = relay->framesPushed();
    QTRY_VERIFY_WITH_TIMEOUT(relay->framesPushed() > pushed + 5, mediaTimeoutMs);
    QVERIFY(isNear(colorAt(mirrorWindow->grabWindow(), 0.5, 0.5), Qt::blue));

    // A new clip on air: the mirror shows it too.
    show(withBackground(clipCue(m_redLoop)));
    QTRY_VERIFY_WITH_TIMEOUT(isNear(colorAt(audienceWindow->grabWindow(), 0.5, 0.5), Qt::red), mediaTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(isNear(colorAt(mirrorWindow->grabWindow(), 0.5, 0.5), Qt::red), mediaTimeoutMs);
    QCOMPARE(mirror.playerCount(), 0);
}

// The expected times are half the length, but at most one second; 2 s is where both rules give the
// same answer. A length of zero or less gives the very start.
void TestSlideOutputViewMediaSource::posterTime_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("time");
    QTest::newRow("1.5 s clip") << 1.5 << 0.75;
    QTest::newRow("exactly 2 s") << 2.0 << 1.0;
    QTest::newRow("10 s clip") << 10.0 << 1.0;
    QTest::newRow("unknown length") << 0.0 << 0.0;
    QTest::newRow("negative length") << -4.0 << 0.0;
}

void TestSlideOutputViewMediaSource::posterTime()
{
    QFETCH(double, duration);
    QFETCH(double, time);
    QCOMPARE(PosterFrame::posterTime(duration), time);
}

void TestSlideOutputViewMediaSource::posterViewShowsAStillWithoutPlaying()
{
    VESPERON_REQUIRE_CLIP_TOOL();
    auto window = shownWindow(QSize(320, 180));
    QVERIFY(window);
    SlideOutputView& monitor = window->view();
    monitor.setMediaSource(SlideOutputView::MediaSource::poster());
    monitor.apply(withBackground(clipCue(m_blueLoop)), false);
    // The absence of a player can be checked at once, while the still arrives later and has to be
    // waited for.
    QCOMPARE(monitor.playerCount(), 0);
    QVERIFY(!monitor.frameSourcePlayer());
    QTRY_VERIFY_WITH_TIMEOUT(isNear(colorAt(window->grabWindow(), 0.5, 0.5), Qt::blue), mediaTimeoutMs);

    // Back to decoding: the clip plays in a player of the view's own.
    monitor.setMediaSource(SlideOutputView::MediaSource::decoding());
    // Changing the source rebuilds the media for the cue already applied, so no second apply is
    // needed; playback itself starts later.
    QCOMPARE(monitor.playerCount(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(monitor.isMediaPlaying(), mediaTimeoutMs);
}

int main(int argc, char** argv)
{
    prepareSoftwareScene();
    QGuiApplication app(argc, argv);
    TestSlideOutputViewMediaSource test;
    // The result is the number of failed tests, so the process exits with zero only if none
    // failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SlideOutputViewMediaSource.moc"
