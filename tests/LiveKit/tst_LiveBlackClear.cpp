/*
 * Checks how black, cleared text and clear-all change the picture sent to the outputs. Each test
 * builds a rig with a controller and recording outputs, brings it to a starting state with a
 * script, and usually empties the record so that the counts cover the tested call alone. Black and
 * cleared are separate flags that can be on together, while clear-all also drops the slide and
 * both positions.
 */
#include "LiveFixtures.h"

#include <LiveKit/Capture/CaptureAndPage.h>
#include <LiveKit/Clock/ClockAndNotice.h>
#include <LiveKit/Media/MediaOnAir.h>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;
using Mode = LiveController::OutputMode;

class tst_LiveBlackClear : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before settings are touched: the organization name is part of where QSettings
    // keeps its values.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    // Runs before each test function and each data row, so what one rig stored does not shape the
    // next.
    void init() { clearSettings(); }

    void toggleBlackTwice()
    {
        LiveRig rig(5);
        RUN_SCRIPT(rig, "go:2 clear");
        // Comparing the whole fingerprint shows that a second toggle restores the earlier state
        // and leaves nothing else changed.
        const QString before = fingerprint(*rig.live);
        rig.live->toggleBlack();
        QVERIFY(rig.outputs->last().isBlack);
        QVERIFY(rig.outputs->last().isCleared);
        rig.live->toggleBlack();
        QCOMPARE(fingerprint(*rig.live), before);
        QVERIFY(!rig.outputs->last().isBlack);
        QVERIFY(rig.outputs->last().isCleared);
    }

    // toggleClearText: from what is on air to what it leaves.
    void toggleClearText_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<bool>("black");
        QTest::addColumn<QString>("slide");

        QTest::newRow("text shown: clears") << "go:3" << true << false << "s3";
        // Bringing the text back ends black as well; otherwise the returned slide would stay
        // hidden.
        QTest::newRow("cleared and black: slide back, black ended") << "go:3 clear black" << false << false << "s3";
        // Clear-all has taken the slide away, so there is nothing to bring back and the output
        // stays cleared.
        QTest::newRow("cleared after clear-all: stays cleared") << "go:3 clearall" << true << false << "";
        QTest::newRow("cleared by media: the slide comes back") << "go:3 show:clip.mp4" << false << false << "s3";
    }

    void toggleClearText()
    {
        QFETCH(QString, setup);
        QFETCH(bool, cleared);
        QFETCH(bool, black);
        QFETCH(QString, slide);

        LiveRig rig(5);
        RUN_SCRIPT(rig, setup);
        // Drops the setup's pushes. The rows then expect exactly one push, even where the cleared
        // flag does not change.
        rig.outputs->applied.clear();
        rig.live->toggleClearText();
        QCOMPARE(rig.pushes(), 1);
        QCOMPARE(rig.outputs->last().isCleared, cleared);
        QCOMPARE(rig.outputs->last().isBlack, black);
        QCOMPARE(rig.liveSlideUuid(), slide);
    }

    void clearAllClearsTheAir()
    {
        LiveRig rig(5, Mode::previewProgram);
        // The two takes put the second slide on air. The other steps turn on as much as possible,
        // so that each flag checked below has something to reset.
        RUN_SCRIPT(rig, "take take black logo setbg:loop.mp4 show:clip.mp4 note:공지 dest:both msg");
        RUN_SCRIPT(rig, "stage:3 media:next.mp4 bg:next-bg.mp4 count:5 clockon");
        LiveParts(*rig.live).captureAndPage().setWebPageURL(QUrl("https://example.org/"));
        // The lock comes last, because it would refuse several of the setup steps. Clear-all must
        // work in spite of it.
        rig.live->toggleOutputLock();
        const ClockState clock = rig.live->clock();
        rig.outputs->applied.clear();

        rig.live->clearAll();
        QCOMPARE(rig.pushes(), 1);
        const OutputState& out = rig.outputs->last();
        QVERIFY(!out.isBlack);
        QVERIFY(out.isCleared);
        QVERIFY(!out.showsLogo);
        QVERIFY(!out.slide);
        QVERIFY(!out.nextSlide);
        QVERIFY(!out.backgroundMedia);
        QVERIFY(!out.foregroundMedia);
        QVERIFY(!out.showsCapture);
        QVERIFY(!out.showsWebPage);
        QVERIFY(!out.message.isVisible);
        QVERIFY(!rig.live->liveIndex());
        QVERIFY(!rig.live->previewIndex());

        // Left alone: the clock, the notice's text and destination, the other
        // staged items, the web page address and the lock.
        QCOMPARE(out.clock, clock);
        QCOMPARE(out.message.text, QStringLiteral("공지"));
        QCOMPARE(out.message.destination, MessageState::Destination::both);
        QCOMPARE(rig.live->stagedMedia()->url.fileName(), QStringLiteral("next.mp4"));
        QCOMPARE(rig.live->stagedBackground()->url.fileName(), QStringLiteral("next-bg.mp4"));
        QVERIFY(rig.live->stagedClock());
        QCOMPARE(rig.live->webPageURL(), std::optional<QUrl>(QUrl("https://example.org/")));
        QVERIFY(rig.live->isOutputLocked());
        // Clear-all is not guarded by the lock, so no refusal may be recorded.
        QVERIFY(!rig.live->lockRefusedAt());
    }

    void advanceAfterClearAllStartsAtTheFirstSlide()
    {
        LiveRig rig(5);
        RUN_SCRIPT(rig, "go:3 clearall adv");
        // Counting on from the old position would give 4. Clear-all forgot the position, so
        // advancing starts again at 0 and shows text.
        QCOMPARE(rig.live->liveIndex(), std::optional<int>(0));
        QVERIFY(!rig.outputs->last().isCleared);
    }

    void settersPushEveryTime()
    {
        LiveRig rig(5);
        rig.live->setBlack(false);
        rig.live->setCleared(false);
        rig.live->setShowsLogo(false);
        // Nothing has been blacked out, cleared or covered by a logo on this rig, yet each call
        // still pushes. The setters do not skip a value because it looks unchanged.
        QCOMPARE(rig.pushes(), 3);
        QVERIFY(rig.outputs->applied.at(0).animated);
    }
};

QTEST_GUILESS_MAIN(tst_LiveBlackClear)
#include "tst_LiveBlackClear.moc"
