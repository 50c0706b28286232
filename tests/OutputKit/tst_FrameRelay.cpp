/*
 * Drives a FrameRelay with players that are fed plain frames, with frames offered by hand, and
 * with receivers that count what they get. A frame that arrives marks a hand-off as pending, and
 * the event loop later pushes it to the subscribers, so the tests wait with QTRY_COMPARE before
 * they look at a picture. Relaying needs both a source and a subscriber, and several tests add or
 * remove one side at a time. Listeners are separate from subscribers: they hear about changes of
 * source, not about frames, and a table of step lists counts how often they are told.
 */
#include "OutputViewFixtures.h"
#include "RelayFixtures.h"

#include <OutputKit/Media/FrameRelay.h>
#include <OutputKit/Media/SoftwareVideoLayer.h>

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <thread>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// Actions that a table row replays in order on one relay. The two change steps alter the first
// player itself and do not call the relay.
enum class Step { attachFirst, attachSecond, attachNothing, attachOffered, detach, changeSink, changeSource };

} // namespace

// Lets a list of steps be a column of the test table, which stores its values by meta type. The
// macro belongs outside any namespace.
Q_DECLARE_METATYPE(QList<Step>)

class TestFrameRelay : public QObject {
    Q_OBJECT

private slots:
    void subscribingBeforeAttachWaitsForTheSource();
    void attachingWithoutSubscribersRelaysNothing();
    void lastUnsubscribeBlanksAndStops();
    void destroyedSubscriberIsFreedAtOnce();
    void listenersAreToldOfEverySourceChange_data();
    void listenersAreToldOfEverySourceChange();
    void attachingToNothingKeepsTheLastFrameButDetachBlanks();
    void secondListenerOfAnOwnerReplacesTheFirst();
    void atMostOneHandOffIsPending();
    void keepsDeliveringAcrossNewSourcesAndPlayers();
    void playerThatGoesAwayEndsTheSource();
    void softwarePictureIsConvertedOnce();
    void offeredFramesAreHandedOnUntilTheSourceEnds();
};

void TestFrameRelay::subscribingBeforeAttachWaitsForTheSource()
{
    FrameRelay relay;
    FedPlayer source;
    RecordingReceiver receiver;
    relay.subscribe(&receiver, receiver.delivery());
    QCOMPARE(relay.subscriberCount(), 1);
    QVERIFY(!relay.hasSource());
    // A subscriber alone is counted but does not start relaying. The attach below turns this true
    // without a second subscribe.
    QVERIFY(!relay.isRelaying());

    int told = 0;
    QObject listener;
    relay.addListener(&listener, [&told] { ++told; });
    relay.attach(&source.player);
    QCOMPARE(told, 1);
    QVERIFY(relay.hasSource());
    QVERIFY(relay.isRelaying());

    source.feed(Qt::red);
    QTRY_COMPARE(receiver.frames(), 1);
    QVERIFY(isNear(receiver.last(), Qt::red, 8));
    QCOMPARE(relay.framesPushed(), quint64(1));
}

void TestFrameRelay::attachingWithoutSubscribersRelaysNothing()
{
    FrameRelay relay;
    FedPlayer source;
    relay.attach(&source.player);
    QVERIFY(relay.hasSource());
    QVERIFY(!relay.isRelaying());
    // Offered while nobody listens: not handed off.
    source.feed(Qt::red);
    QVERIFY(!relay.isHandOffPending());

    RecordingReceiver receiver;
    relay.subscribe(&receiver, receiver.delivery());
    QVERIFY(relay.isRelaying());
    source.feed(Qt::green);
    // One frame, and it is green: the red one fed before the subscription is not replayed to a
    // late subscriber.
    QTRY_COMPARE(receiver.frames(), 1);
    QVERIFY(isNear(receiver.last(), Qt::green, 8));
}

void TestFrameRelay::lastUnsubscribeBlanksAndStops()
{
    FrameRelay relay;
    FedPlayer source;
    RecordingReceiver first;
    RecordingReceiver second;
    relay.attach(&source.player);
    relay.subscribe(&first, first.delivery());
    relay.subscribe(&second, second.delivery());
    // Subscribing again keeps one subscription.
    relay.subscribe(&first, first.delivery());
    QCOMPARE(relay.subscriberCount(), 2);

    source.feed(Qt::blue);
    QTRY_COMPARE(second.frames(), 1);
    // Subscribed twice, yet it gets the blue frame once.
    QCOMPARE(first.frames(), 1);

    relay.unsubscribe(&first);
    // A receiver is blanked by its own unsubscribe. Relaying goes on here because the second one
    // is still subscribed, and stops when that one leaves too.
    QCOMPARE(first.blanks, 1);
    QVERIFY(relay.isRelaying());
    relay.unsubscribe(&second);
    QCOMPARE(second.blanks, 1);
    QVERIFY(!relay.isRelaying());
    QCOMPARE(relay.subscriberCount(), 0);

    // A later subscriber starts relaying again.
    relay.subscribe(&first, first.delivery());
    QVERIFY(relay.isRelaying());
    source.feed(Qt::red);
    // The blue frame from before the unsubscribe plus this red one make 2, while the second
    // receiver stays at 1.
    QTRY_COMPARE(first.frames(), 2);
    QCOMPARE(second.frames(), 1);
}

void TestFrameRelay::destroyedSubscriberIsFreedAtOnce()
{
    FrameRelay relay;
    FedPlayer source;
    relay.attach(&source.player);
    auto receiver = std::make_unique<RecordingReceiver>();
    relay.subscribe(receiver.get(), receiver->delivery());
    QVERIFY(relay.isRelaying());

    receiver.reset();
    // The event loop does not run between the reset and these checks, so the subscription has to
    // be dropped while the receiver is being destroyed.
    QCOMPARE(relay.subscriberCount(), 0);
    QVERIFY(!relay.isRelaying());
    source.feed(Qt::red);
    QVERIFY(!relay.isHandOffPending());
}

// Qt Test calls this first and then runs the test of the same name once per row. The column told
// is the total number of listener calls after all steps, and hasSource is the state at the end.
void TestFrameRelay::listenersAreToldOfEverySourceChange_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<int>("told");
    QTest::addColumn<bool>("hasSource");

    QTest::newRow("first attach") << QList<Step>{Step::attachFirst} << 1 << true;
    QTest::newRow("same player twice") << QList<Step>{Step::attachFirst, Step::attachFirst} << 1 << true;
    QTest::newRow("same player, new source")
        << QList<Step>{Step::attachFirst, Step::changeSource, Step::attachFirst} << 1 << true;
    // A new sink makes the same player count as a new source, so the total is 2. In the row above
    // only the media URL changes, and the total stays at 1.
    QTest::newRow("same player, new sink")
        << QList<Step>{Step::attachFirst, Step::changeSink, Step::attachFirst} << 2 << true;
    QTest::newRow("another player") << QList<Step>{Step::attachFirst, Step::attachSecond} << 2 << true;
    // Attaching nothing ends the source silently, so only the first attach is counted. A detach in
    // the same place does tell the listeners and gives 2.
    QTest::newRow("nothing tells nobody") << QList<Step>{Step::attachFirst, Step::attachNothing} << 1 << false;
    // The player was let go in between, so attaching it again counts as a change: 1 + 0 + 1 = 2.
    QTest::newRow("nothing, then the same again")
        << QList<Step>{Step::attachFirst, Step::attachNothing, Step::attachFirst} << 2 << true;
    QTest::newRow("detach of a source") << QList<Step>{Step::attachFirst, Step::detach} << 2 << false;
    // There is no source to end, so there is nothing to tell.
    QTest::newRow("detach without a source") << QList<Step>{Step::detach} << 0 << false;
    QTest::newRow("offered") << QList<Step>{Step::attachOffered} << 1 << true;
    // Offered sources are not compared with each other: each attachOffered is told, unlike
    // attaching the same player twice.
    QTest::newRow("offered again") << QList<Step>{Step::attachOffered, Step::attachOffered} << 2 << true;
    QTest::newRow("player after offered") << QList<Step>{Step::attachOffered, Step::attachFirst} << 2 << true;
    QTest::newRow("offered after a player") << QList<Step>{Step::attachFirst, Step::attachOffered} << 2 << true;
    QTest::newRow("nothing after offered") << QList<Step>{Step::attachOffered, Step::attachNothing} << 1 << false;
    QTest::newRow("detach of offered") << QList<Step>{Step::attachOffered, Step::detach} << 2 << false;
}

void TestFrameRelay::listenersAreToldOfEverySourceChange()
{
    QFETCH(QList<Step>, steps);
    QFETCH(int, told);
    QFETCH(bool, hasSource);

    FrameRelay relay;
    FedPlayer first;
    FedPlayer second;
    QVideoSink otherSink;
    QObject owner;
    int count = 0;
    relay.addListener(&owner, [&count] { ++count; });
    for (Step step : steps) {
        switch (step) {
        case Step::attachFirst:
            relay.attach(&first.player);
            break;
        case Step::attachSecond:
            relay.attach(&second.player);
            break;
        case Step::attachNothing:
            relay.attach(nullptr);
            break;
        case Step::attachOffered:
            relay.attachOffered();
            break;
        case Step::detach:
            relay.detach();
            break;
        case Step::changeSink:
            first.player.setVideoSink(&otherSink);
            break;
        case Step::changeSource:
            // The file does not exist, and need not: the step only has to change the URL that the
            // player holds.
            first.player.setSource(QUrl::fromLocalFile(QStringLiteral("/nonexistent/next.webm")));
            break;
        }
    }
    QCOMPARE(count, told);
    QCOMPARE(relay.hasSource(), hasSource);
    // otherSink was declared after the player and is destroyed before it, so the player gets its
    // own sink back first.
    first.player.setVideoSink(&first.sink);
}

void TestFrameRelay::attachingToNothingKeepsTheLastFrameButDetachBlanks()
{
    FrameRelay relay;
    FedPlayer source;
    RecordingReceiver receiver;
    relay.attach(&source.player);
    relay.subscribe(&receiver, receiver.delivery());
    source.feed(Qt::red);
    QTRY_COMPARE(receiver.frames(), 1);

    relay.attach(nullptr);
    // Ending the source with a null player stops relaying but keeps both the subscription and the
    // picture on show.
    QCOMPARE(receiver.blanks, 0);
    QVERIFY(!relay.isRelaying());
    QCOMPARE(relay.subscriberCount(), 1);

    // Attached again so that detach has a source to end. The receiver is then blanked exactly
    // once.
    relay.attach(&source.player);
    relay.detach();
    QCOMPARE(receiver.blanks, 1);
    QVERIFY(!relay.hasSource());
}

void TestFrameRelay::secondListenerOfAnOwnerReplacesTheFirst()
{
    FrameRelay relay;
    FedPlayer source;
    QObject owner;
    int first = 0;
    int second = 0;
    relay.addListener(&owner, [&first] { ++first; });
    relay.addListener(&owner, [&second] { ++second; });
    // Listeners are kept by owner, so the second call takes the place of the first and the count
    // stays at 1.
    QCOMPARE(relay.listenerCount(), 1);
    {
        QObject shortLived;
        relay.addListener(&shortLived, [] {});
        QCOMPARE(relay.listenerCount(), 2);
    }
    // The short-lived owner was destroyed at the end of the block, and its listener went with it
    // without a removeListener.
    QCOMPARE(relay.listenerCount(), 1);
    relay.attach(&source.player);
    QCOMPARE(first, 0);
    QCOMPARE(second, 1);
    relay.removeListener(&owner);
    QCOMPARE(relay.listenerCount(), 0);
}

void TestFrameRelay::atMostOneHandOffIsPending()
{
    FrameRelay relay;
    FedPlayer source;
    RecordingReceiver receiver;
    relay.attach(&source.player);
    relay.subscribe(&receiver, receiver.delivery());

    // The main thread is busy with this test while a decoder delivers many
    // frames and the display asks for many hand-offs.
    std::thread decoder([&] {
        for (int index = 0; index < 50; ++index) {
            // Frames 0 to 48 are red and only the last, 49, is green, so the colour tells whether
            // the newest frame was kept.
            source.feed(index < 49 ? QColor(Qt::red) : QColor(Qt::green));
            relay.tick();
        }
    });
    decoder.join();
    QVERIFY(relay.isHandOffPending());
    // The main thread has been blocked in join, so its event loop could not run. After 50 frames
    // and 50 ticks a hand-off is pending but none has been carried out.
    QCOMPARE(relay.handOffs(), quint64(0));

    QTRY_COMPARE(relay.handOffs(), quint64(1));
    QVERIFY(!relay.isHandOffPending());
    QCOMPARE(receiver.frames(), 1);
    // The one push carries the newest frame.
    QVERIFY(isNear(receiver.last(), Qt::green, 8));

    // A tick without a new frame hands nothing on.
    relay.tick();
    // The two counters differ on purpose: the tick is carried out as a second hand-off, but with
    // no new frame the number of pushed frames stays at 1.
    QTRY_COMPARE(relay.handOffs(), quint64(2));
    QCOMPARE(relay.framesPushed(), quint64(1));
}

void TestFrameRelay::keepsDeliveringAcrossNewSourcesAndPlayers()
{
    FrameRelay relay;
    FedPlayer first;
    FedPlayer second;
    RecordingReceiver receiver;
    relay.subscribe(&receiver, receiver.delivery());
    relay.attach(&first.player);
    first.feed(Qt::red, 0);
    QTRY_COMPARE(receiver.frames(), 1);

    // A new clip on the same player (or its loop starting over) keeps coming through.
    first.player.setSource(QUrl::fromLocalFile(QStringLiteral("/nonexistent/other.webm")));
    relay.attach(&first.player);
    // Both feeds pass 0 as their second argument, so a frame from the new clip must get through
    // even though that value has not risen.
    first.feed(Qt::green, 0);
    QTRY_COMPARE(receiver.frames(), 2);
    QVERIFY(isNear(receiver.last(), Qt::green, 8));

    // Another player: its frames, and no longer the old one's.
    relay.attach(&second.player);
    first.feed(Qt::white);
    second.feed(Qt::blue);
    // The subscriber never subscribed again: one subscription lasts through a change of clip and a
    // change of player, with red, green and blue making 3.
    QTRY_COMPARE(receiver.frames(), 3);
    QVERIFY(isNear(receiver.last(), Qt::blue, 8));
}

void TestFrameRelay::playerThatGoesAwayEndsTheSource()
{
    FrameRelay relay;
    auto source = std::make_unique<FedPlayer>();
    QObject owner;
    int told = 0;
    relay.addListener(&owner, [&told] { ++told; });
    relay.attach(&source->player);
    QCOMPARE(told, 1);

    // Destroys the player while it is still attached. hasSource must turn false at once, whereas
    // the listener's second call comes only through the event loop.
    source.reset();
    QVERIFY(!relay.hasSource());
    // Told once the event loop shows that no other player took its place.
    QTRY_COMPARE(told, 2);
    QVERIFY(!relay.isRelaying());
}

void TestFrameRelay::softwarePictureIsConvertedOnce()
{
    // The audience view converts frames on the CPU; its picture is what subscribers get.
    SoftwareVideoLayer sourceLayer;
    QMediaPlayer player;
    // The player has no media. It only leads the relay to the layer's sink, and the test sets the
    // frame on that sink directly.
    player.setVideoSink(sourceLayer.videoSink());
    FrameRelay relay;
    relay.attach(&player);
    RecordingReceiver receiver;
    relay.subscribe(&receiver, receiver.delivery());
    SoftwareVideoLayer mirrorLayer;
    // This overload takes the layer itself in place of a delivery callback.
    relay.subscribe(&mirrorLayer);

    // The odd size of 80 by 40 lets the check on the mirror recognise this very frame.
    sourceLayer.videoSink()->setVideoFrame(solidFrame(Qt::red, 0, QSize(80, 40)));
    QTRY_COMPARE(receiver.frames(), 1);
    QVERIFY(receiver.lastHadPicture);
    QVERIFY(isNear(receiver.last(), Qt::red, 8));
    // The mirror shows the picture as it came, without a sink frame of its own.
    QTRY_COMPARE(mirrorLayer.frameSize(), QSize(80, 40));
    QCOMPARE(mirrorLayer.videoSink()->videoFrame().isValid(), false);

    relay.unsubscribe(&mirrorLayer);
    // The player lets go of the sink while the layer that owns it still exists.
    player.setVideoSink(nullptr);
}

void TestFrameRelay::offeredFramesAreHandedOnUntilTheSourceEnds()
{
    FrameRelay relay;
    RecordingReceiver receiver;
    relay.subscribe(&receiver, receiver.delivery());
    // Offered before the source is there: dropped.
    relay.offer({solidFrame(Qt::red), QImage()});
    QVERIFY(!relay.isHandOffPending());

    relay.attachOffered();
    // An offered source with a subscriber relays just as a player does, although player() stays
    // null.
    QVERIFY(relay.isRelaying());
    QVERIFY(!relay.player());
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(Qt::green);
    std::thread other([&] { relay.offer({QVideoFrame(), picture}); });
    other.join();
    QTRY_COMPARE(receiver.frames(), 1);
    QVERIFY(receiver.lastHadPicture);
    QVERIFY(isNear(receiver.last(), Qt::green, 8));
    // Nothing offered since: a hand-off brings nothing new.
    relay.tick();
    // The green picture was the first hand-off and the tick is the second, but the receiver still
    // has one frame because an offer is used up once it is pushed.
    QTRY_COMPARE(relay.handOffs(), quint64(2));
    QCOMPARE(receiver.frames(), 1);

    // A player takes over; a late offer of the old source is dropped.
    FedPlayer source;
    // Attaching a player ends the offered source, so the red offer that follows must not even make
    // a hand-off pending.
    relay.attach(&source.player);
    relay.offer({solidFrame(Qt::red), QImage()});
    QVERIFY(!relay.isHandOffPending());
    source.feed(Qt::blue);
    QTRY_COMPARE(receiver.frames(), 2);
    QVERIFY(isNear(receiver.last(), Qt::blue, 8));

    relay.attachOffered();
    relay.detach();
    // This is the first blank in the whole test, so the earlier change from the offered source to
    // the player left the picture in place.
    QCOMPARE(receiver.blanks, 1);
    relay.offer({solidFrame(Qt::red), QImage()});
    QVERIFY(!relay.isHandOffPending());
}

int main(int argc, char** argv)
{
    // Has to stay ahead of the application object, which is why the test has its own main instead
    // of a Qt Test macro.
    prepareSoftwareScene();
    QGuiApplication app(argc, argv);
    TestFrameRelay test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_FrameRelay.moc"
