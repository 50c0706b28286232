/*
 * Drives a WindowCapture through a fake backend and checks its state, the frames it hands to
 * subscribers and the failure texts it keeps. A CaptureRig holds both sides: a test starts a
 * capture, then plays the system's part by calling the started, frame and ended callbacks itself.
 * What these report reaches the capture through the main thread's event queue, so the tests wait
 * with QTRY macros or a signal spy, or flush the posted events, before they look. Much of the work
 * is in the order of events, such as a callback arriving after the capture it belongs to was
 * stopped or replaced.
 */
#include <OutputKit/Capture/WindowCapture.h>
#include <Support/FakeWindowCapture.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>

using namespace vesperon;

using FakeBackend = test::FakeCaptureBackend;
using test::CaptureRig;
using test::frameOf;

class tst_WindowCapture : public QObject {
    Q_OBJECT

private slots:
    void captureSize_data()
    {
        // The longer side is brought down to 1920 and the other follows in proportion: 4000 by
        // 1000 is scaled by 0.48 to 1920 by 480. Windows within the limit are not enlarged.
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("expected");

        QTest::newRow("4K") << QSize(3840, 2160) << QSize(1920, 1080);
        QTest::newRow("wide") << QSize(4000, 1000) << QSize(1920, 480);
        QTest::newRow("tall") << QSize(1000, 4000) << QSize(480, 1920);
        QTest::newRow("small stays") << QSize(800, 600) << QSize(800, 600);
        // A side comes out as 2 at least, even for a window that has no size yet, so the backend
        // is not asked for a stream without an area.
        QTest::newRow("one pixel wide") << QSize(1, 300) << QSize(2, 300);
        QTest::newRow("empty") << QSize(0, 0) << QSize(2, 2);
        // 1441 * 1920 / 2561 is 1080.3, and the fraction is dropped.
        QTest::newRow("odd scale truncates") << QSize(2561, 1441) << QSize(1920, 1080);
    }
    void captureSize()
    {
        QFETCH(QSize, window);
        QFETCH(QSize, expected);
        QCOMPARE(WindowCapture::captureSize(window), expected);
    }

    void startsAtTheCappedSizeAndBecomesCapturing()
    {
        CaptureRig rig;
        rig.backend->offered = {{7, QStringLiteral("발표"), QSize(3840, 2160)}};
        QSignalSpy capturing(rig.capture.get(), &WindowCapture::capturingChanged);
        QSignalSpy finished(rig.capture.get(), &WindowCapture::startFinished);
        // With false the start stays unanswered, so the state between asking and the backend's
        // reply can be checked. The backend has been given the size, but the capture does not
        // count as running and no outcome is reported.
        rig.start(false);
        QCOMPARE(rig.backend->starts.size(), 1);
        QCOMPARE(rig.backend->starts.last().size, QSize(1920, 1080));
        QVERIFY(!rig.capture->isCapturing());
        QCOMPARE(finished.size(), 0);
        // An empty text means success; a text with content is the reason for a failure.
        rig.callbacks().started(QString());
        QTRY_VERIFY(rig.capture->isCapturing());
        QCOMPARE(capturing.size(), 1);
        // The outcome is told once, after the capture runs.
        QCOMPARE(finished.size(), 1);
        // The signal's argument is the reason, which is empty for a start that worked.
        QCOMPARE(finished.first().first().toString(), QString());
    }

    void framesReachSubscribersInOrder()
    {
        CaptureRig rig;
        rig.start();
        QObject first;
        QObject second;
        QStringList deliveries;
        // subscribe() calls back at once with the current frame, which is null before the first
        // one arrives. The text records 0 for a null frame and 1 for a picture.
        rig.capture->subscribe(&first, [&](const QImage& f) { deliveries << "first " + QString::number(!f.isNull()); });
        rig.capture->subscribe(&second,
                               [&](const QImage& f) { deliveries << "second " + QString::number(!f.isNull()); });
        // Subscribing again moves the subscription to the end, once.
        rig.capture->subscribe(&first, [&](const QImage& f) { deliveries << "first " + QString::number(!f.isNull()); });
        // Three subscribe calls gave three immediate callbacks, the renewed one included. The
        // frame below gives only two, as the owner has one subscription and not two.
        QCOMPARE(deliveries, (QStringList{"first 0", "second 0", "first 0"}));
        deliveries.clear();

        rig.callbacks().frame(frameOf(Qt::red));
        QTRY_COMPARE(deliveries, (QStringList{"second 1", "first 1"}));
        QCOMPARE(rig.capture->latestFrame().pixelColor(0, 0), QColor(Qt::red));
    }

    void aLateSubscriberGetsTheLatestFrameAtOnce()
    {
        CaptureRig rig;
        QObject idleOwner;
        // Starts out as a picture, so that finding it null afterwards proves the callback ran and
        // was given an empty frame.
        QImage atIdle = frameOf(Qt::blue);
        rig.capture->subscribe(&idleOwner, [&](const QImage& f) { atIdle = f; });
        QVERIFY(atIdle.isNull());

        rig.start();
        // The spy is made before the frame is sent, and waiting for it ensures that the frame is
        // the latest one by the time the late subscriber joins.
        QSignalSpy published(rig.capture.get(), &WindowCapture::framePublished);
        rig.callbacks().frame(frameOf(Qt::green));
        QVERIFY(published.wait(10000));
        QObject late;
        QImage received;
        rig.capture->subscribe(&late, [&](const QImage& f) { received = f; });
        QCOMPARE(received.pixelColor(0, 0), QColor(Qt::green));
    }

    void deadOwnersAreDropped()
    {
        CaptureRig rig;
        rig.start();
        int calls = 0;
        {
            // The scope ends the owner's life while its subscription is still registered; nothing
            // unsubscribes it by hand.
            QObject shortLived;
            rig.capture->subscribe(&shortLived, [&](const QImage&) { ++calls; });
        }
        // This one call is the immediate one made by subscribe().
        QCOMPARE(calls, 1);
        QSignalSpy published(rig.capture.get(), &WindowCapture::framePublished);
        rig.callbacks().frame(frameOf(Qt::red));
        // Without waiting for the publication, the unchanged count below would prove nothing, as
        // the frame might still be in the queue.
        QVERIFY(published.wait(10000));
        QCOMPARE(calls, 1);
    }

    void framesWaitingForTheMainThreadAreNotQueued()
    {
        CaptureRig rig;
        rig.start();
        // Collects pictures only; the null frame given on subscribing has no pixel to read.
        QObject owner;
        QList<QColor> colors;
        rig.capture->subscribe(&owner, [&](const QImage& f) {
            if (!f.isNull())
                colors << f.pixelColor(0, 0);
        });
        // Three frames from the streaming thread while the main thread is busy.
        const FakeBackend::Callbacks callbacks = rig.callbacks();
        std::unique_ptr<QThread> streaming(QThread::create([callbacks] {
            callbacks.frame(frameOf(Qt::red));
            callbacks.frame(frameOf(Qt::green));
            callbacks.frame(frameOf(Qt::blue));
        }));
        streaming->start();
        // Blocks the main thread without running its event loop, so the red frame is still waiting
        // when green and blue arrive.
        QVERIFY(streaming->wait(10000));
        // The spy can be made this late because the delivery has not run yet; it happens inside
        // wait() below.
        QSignalSpy published(rig.capture.get(), &WindowCapture::framePublished);
        QVERIFY(published.wait(10000));
        // The frame already waiting is kept and later ones are dropped, so a busy main thread has
        // at most one frame to catch up on instead of a growing queue of pictures.
        QCOMPARE(colors, QList<QColor>{QColor(Qt::red)});
        // Once delivered, the next frame goes through again.
        rig.callbacks().frame(frameOf(Qt::white));
        QTRY_COMPARE(colors.size(), 2);
    }

    void aFrameWithoutAPictureIsIgnored()
    {
        CaptureRig rig;
        rig.start();
        QSignalSpy published(rig.capture.get(), &WindowCapture::framePublished);
        // Sent ahead of the real frame on purpose: if an empty image took the place of the one
        // waiting frame, the red picture after it would be dropped and the wait would fail.
        rig.callbacks().frame(QImage());
        rig.callbacks().frame(frameOf(Qt::red));
        QVERIFY(published.wait(10000));
        QCOMPARE(published.size(), 1);
        QVERIFY(!rig.capture->latestFrame().isNull());
    }

    void stopEmptiesTheSubscribersAndDropsLateFrames()
    {
        CaptureRig rig;
        rig.start();
        QObject owner;
        QList<bool> frames;
        rig.capture->subscribe(&owner, [&](const QImage& f) { frames << !f.isNull(); });
        rig.callbacks().frame(frameOf(Qt::red));
        // False is the empty frame given on subscribing, true is the red picture.
        QTRY_COMPARE(frames, (QList<bool>{false, true}));

        // A frame already on its way to the main thread when the capture stops.
        rig.callbacks().frame(frameOf(Qt::green));
        // stop() takes effect before it returns: the stream is gone, and subscribers have been
        // given a null frame so that they do not keep showing the last picture.
        rig.capture->stop();
        QCOMPARE(rig.backend->aliveStreams, 0);
        QVERIFY(!rig.capture->isCapturing());
        QVERIFY(rig.capture->latestFrame().isNull());
        QCOMPARE(frames, (QList<bool>{false, true, false}));
        // The hop runs, and is dropped: the capture it belonged to is gone.
        QCoreApplication::sendPostedEvents(rig.capture.get());
        QCOMPARE(frames, (QList<bool>{false, true, false}));
        // A stop that was asked for is not reported as a capture ending by itself.
        QCOMPARE(rig.ended, 0);
    }

    void aLateStartCompletionIsIgnored_data()
    {
        // Two ways to overtake a pending start, each combined with both outcomes; an empty outcome
        // is a success.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("outcome");

        QTest::newRow("stopped, late success") << "stop"
                                               << "";
        QTest::newRow("stopped, late failure") << "stop"
                                               << "권한 없음";
        QTest::newRow("picked again, late success of the first") << "pick"
                                                                 << "";
        QTest::newRow("picked again, late failure of the first") << "pick"
                                                                 << "권한 없음";
    }
    void aLateStartCompletionIsIgnored()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, outcome);

        CaptureRig rig;
        QSignalSpy finished(rig.capture.get(), &WindowCapture::startFinished);
        rig.start(false);
        // Keeps the first capture's callbacks, since after a second start the rig hands out those
        // of the new one.
        const FakeBackend::Callbacks first = rig.callbacks();
        if (meanwhile == "stop")
            rig.capture->stop();
        else
            rig.start(false);
        first.started(outcome);
        QCoreApplication::sendPostedEvents(rig.capture.get());

        // Holds in the rows that pick again too: the second start is still unanswered, and the
        // first one's success must not be credited to it.
        QVERIFY(!rig.capture->isCapturing());
        QCOMPARE(rig.capture->failure(), std::optional<QString>());
        // Starting again releases the first stream, so one is alive and not two.
        QCOMPARE(rig.backend->aliveStreams, meanwhile == "stop" ? 0 : 1);
        // A start overtaken before its outcome has none.
        QCOMPARE(finished.size(), 0);
        if (meanwhile == "pick") {
            // The second capture is unaffected and starts normally.
            rig.callbacks().started(QString());
            QTRY_VERIFY(rig.capture->isCapturing());
            QCOMPARE(finished.size(), 1);
        }
    }

    void failuresAndTheirTexts_data()
    {
        // The column how names the step that fails: reading the window list, setting up the
        // stream, or the start itself, whose reason comes later through the callback.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("expected");

        QTest::newRow("window list unreadable") << "list"
                                                << "창 선택을 열지 못했습니다: 목록 없음";
        QTest::newRow("capture cannot be set up") << "setup"
                                                  << "창을 가져오지 못했습니다: 설정 실패";
        QTest::newRow("start fails") << "start"
                                     << "창을 가져오지 못했습니다: 창이 없습니다";
    }
    void failuresAndTheirTexts()
    {
        QFETCH(QString, how);
        QFETCH(QString, expected);

        CaptureRig rig;
        QSignalSpy picks(rig.capture.get(), &WindowCapture::pickRequested);
        QSignalSpy finished(rig.capture.get(), &WindowCapture::startFinished);
        if (how == "list") {
            rig.backend->listFails = true;
            rig.capture->pick();
            // When the list cannot be read, no choice is offered; the failure text is the only
            // result.
            QCOMPARE(picks.size(), 0);
        } else if (how == "setup") {
            rig.backend->startFails = true;
            rig.start(false);
        } else {
            rig.start(false);
            rig.callbacks().started(QStringLiteral("창이 없습니다"));
        }
        // Retried because the reason passed to started() arrives through the event queue.
        QTRY_COMPARE(rig.capture->failure(), std::optional<QString>(expected));
        QVERIFY(!rig.capture->isCapturing());
        QCOMPARE(rig.backend->aliveStreams, 0);
        // A start's outcome carries the reason alone, once; a failed list starts nothing.
        if (how == "list") {
            QCOMPARE(finished.size(), 0);
        } else {
            QCOMPARE(finished.size(), 1);
            // The failure text is a fixed opening followed by the reason, while the signal has the
            // bare reason; putting the opening in front must give the same text.
            QCOMPARE(QStringLiteral("창을 가져오지 못했습니다: ") + finished.first().first().toString(), expected);
        }

        // The text stays across stop, until the next successful start.
        rig.capture->stop();
        QCOMPARE(rig.capture->failure(), std::optional<QString>(expected));
        // Clears both switches whichever one was set, so that the start below can succeed and
        // remove the text.
        rig.backend->listFails = false;
        rig.backend->startFails = false;
        rig.start(true);
        QCOMPARE(rig.capture->failure(), std::optional<QString>());
    }

    void pickOffersTheDesktopsWindows()
    {
        CaptureRig rig;
        QSignalSpy picks(rig.capture.get(), &WindowCapture::pickRequested);
        rig.capture->pick();
        QCOMPARE(picks.size(), 1);
        QCOMPARE(rig.capture->offeredWindows(), rig.backend->offered);
        // Picking only offers the windows; no stream is started until one is chosen.
        QCOMPARE(rig.backend->starts.size(), 0);
    }

    void aCaptureEndingByItselfCallsOnEndedOnce()
    {
        CaptureRig rig;
        rig.start();
        QObject owner;
        QList<bool> frames;
        rig.capture->subscribe(&owner, [&](const QImage& f) { frames << !f.isNull(); });
        rig.callbacks().frame(frameOf(Qt::red));
        QTRY_COMPARE(frames.size(), 2);

        // A copy, so that the second call below still goes to the same capture after the first one
        // has ended it.
        const FakeBackend::Callbacks callbacks = rig.callbacks();
        callbacks.ended(QStringLiteral("창이 닫혔습니다"));
        // Both reports are queued before either is handled. The first ends the capture, and the
        // second must then find nothing left to end.
        callbacks.ended(QStringLiteral("창이 닫혔습니다"));
        QTRY_COMPARE(rig.ended, 1);
        // Flushes whatever is still queued, so a second call of the handler would show in the
        // count below.
        QCoreApplication::sendPostedEvents(rig.capture.get());
        QCOMPARE(rig.ended, 1);
        QVERIFY(!rig.capture->isCapturing());
        // The last entry is the null frame: an end from the system's side empties the subscribers
        // just as stop() does.
        QCOMPARE(frames, (QList<bool>{false, true, false}));
        QCOMPARE(rig.backend->aliveStreams, 0);
        // The operator reads why the window is no longer shared, until the next start.
        QCOMPARE(rig.capture->failure(),
                 std::optional<QString>(QStringLiteral("창 공유가 끝났습니다: 창이 닫혔습니다")));
        // Stopping afterwards does not call it again.
        rig.capture->stop();
        QCOMPARE(rig.ended, 1);
        rig.start();
        QCOMPARE(rig.capture->failure(), std::optional<QString>());
    }
};

// Provides the application object whose event loop delivers the queued callbacks while the tests
// wait.
QTEST_MAIN(tst_WindowCapture)
#include "tst_WindowCapture.moc"
