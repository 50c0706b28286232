/*
 * Checks the clock, the countdown and the notice on their way from an operation to the outputs. In
 * direct mode a change goes on air at once, while in preview mode a new countdown waits in a
 * staged copy of the clock until a take. Countdown times are worked out from the rig's own clock,
 * which the tests move by hand, so the expected seconds are exact. The notice tests follow one
 * message state to the audience and the stage, including blank text and a locked output.
 */
#include "LiveFixtures.h"

#include <LiveKit/Clock/ClockAndNotice.h>
#include <LiveKit/Clock/ClockEdits.h>

#include <QSignalSpy>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;
using Mode = LiveController::OutputMode;

Q_DECLARE_METATYPE(LiveController::OutputMode)

class tst_LiveClock : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    // The controller reads stored settings when it is built, so they are emptied before each test
    // and data row.
    void init() { clearSettings(); }

    void countdownInDirectMode()
    {
        LiveRig rig(5);
        // Starts a countdown that carries a label, so that the next one has a label to drop.
        RUN_SCRIPT(rig, "go:1 until");
        QVERIFY(rig.live->clock().countdownLabel);
        rig.outputs->applied.clear();

        // The argument is in minutes: 10 gives a target 600 seconds from now.
        rig.live->startCountdown(10);
        QCOMPARE(rig.pushes(), 1);
        QVERIFY(rig.outputs->applied.last().animated);
        const OutputState& out = rig.outputs->last();
        QCOMPARE(out.clock.countdownTarget, std::optional<QDateTime>(fixedNow().addSecs(600)));
        QVERIFY(out.clock.showsCountdown);
        // The label belonged to the earlier countdown and would be wrong beside the new target.
        QVERIFY(!out.clock.countdownLabel);
        QVERIFY(!out.clock.pausedRemaining);
        // The text is hidden; the slide stays on air.
        QVERIFY(out.isCleared);
        QCOMPARE(rig.liveSlideUuid(), QStringLiteral("s1"));
    }

    void countdownStagedInPreviewMode()
    {
        LiveRig rig(5, Mode::previewProgram);
        // The clock is staged first in preview mode; the second take is what puts it on air.
        RUN_SCRIPT(rig, "take clockon take");
        QVERIFY(rig.live->clock().showsClock);
        const ClockState live = rig.live->clock();
        rig.outputs->applied.clear();

        rig.live->startCountdown(5);
        QCOMPARE(rig.pushes(), 0);
        QCOMPARE(rig.live->clock(), live);
        // The staged clock is the live one with a countdown added. It holds 5 minutes as 300
        // remaining seconds and not as a target time, so nothing runs down before the take.
        ClockState expected = live;
        expected.showsCountdown = true;
        expected.pausedRemaining = 300;
        QCOMPARE(rig.live->stagedClock(), std::optional<ClockState>(expected));
        QVERIFY(rig.live->hasStaged());

        // Edits reach the staged clock while there is one, the live clock after.
        rig.live->setCountdownZeroBehavior(ClockState::ZeroBehavior::countUp);
        QCOMPARE(rig.live->stagedClock()->zeroBehavior, ClockState::ZeroBehavior::countUp);
        QCOMPARE(rig.live->clock().zeroBehavior, ClockState::ZeroBehavior::hold);
        QCOMPARE(rig.pushes(), 0);
        // Dropping the staged clock does not push. The single push counted below comes from the
        // edit that follows.
        rig.live->setStagedClock(std::nullopt);
        rig.live->setCountdownZeroBehavior(ClockState::ZeroBehavior::countUp);
        QCOMPARE(rig.live->clock().zeroBehavior, ClockState::ZeroBehavior::countUp);
        QCOMPARE(rig.pushes(), 1);
        QVERIFY(!rig.outputs->applied.last().animated);
    }

    void stopLeavesAStagedCountdownStaged()
    {
        LiveRig rig(5, Mode::previewProgram);
        // Even in preview mode "until" reaches the live clock, while "count:5" is staged. That
        // gives one countdown in each place.
        RUN_SCRIPT(rig, "until count:5");
        rig.live->stopCountdown();
        QVERIFY(!rig.live->clock().showsCountdown);
        QVERIFY(!rig.live->clock().countdownTarget);
        QVERIFY(!rig.live->clock().countdownLabel);
        // Stopping acted on the live countdown alone; the staged one still holds its 5 minutes.
        QCOMPARE(rig.live->stagedClock()->pausedRemaining, std::optional<double>(300));
    }

    void startCountdownUntilReachesTheLiveClock()
    {
        LiveRig rig(5, Mode::previewProgram);
        RUN_SCRIPT(rig, "take count:3");
        const auto staged = rig.live->stagedClock();
        rig.outputs->applied.clear();
        // This start goes straight to the live clock although the rig is in preview mode and
        // another countdown is staged.
        LiveParts(*rig.live).clockAndNotice().startCountdownUntil(fixedNow().addSecs(900),
                                                                  QStringLiteral("예배 시작까지"));
        QCOMPARE(rig.pushes(), 1);
        QVERIFY(!rig.outputs->applied.last().animated);
        QCOMPARE(rig.live->clock().countdownTarget, std::optional<QDateTime>(fixedNow().addSecs(900)));
        QCOMPARE(rig.live->clock().countdownLabel, std::optional<QString>(QStringLiteral("예배 시작까지")));
        // Unlike startCountdown in direct mode, this start does not hide the slide's text.
        QVERIFY(!rig.outputs->last().isCleared);
        QCOMPARE(rig.live->stagedClock(), staged);
    }

    // pause/resume as the clock panel's play button drives them: seconds
    // elapsed before each press, then the remainder or target expected.
    void pauseAndResume()
    {
        LiveRig rig(5);
        rig.live->startCountdown(2); // target now + 120
        // Moves the time the controller sees. Of 120 seconds, 20 have passed and 100 remain.
        rig.clock = fixedNow().addSecs(20);
        rig.live->pauseCountdown();
        QCOMPARE(rig.live->clock().pausedRemaining, std::optional<double>(100));
        rig.clock = fixedNow().addSecs(50);
        // Pausing again must not measure again: 50 seconds after the start a new measurement would
        // give 70.
        rig.live->pauseCountdown();
        QCOMPARE(rig.live->clock().pausedRemaining, std::optional<double>(100));
        rig.live->resumeCountdown();
        QVERIFY(!rig.live->clock().pausedRemaining);
        // The target is rebuilt from the present time, 50 + 100 seconds after the start, so the
        // pause does not eat into the countdown.
        QCOMPARE(rig.live->clock().countdownTarget, std::optional<QDateTime>(rig.clock.addSecs(100)));

        // Twenty seconds past the target, pausing keeps the overrun.
        rig.clock = rig.clock.addSecs(120);
        // The clock now stands at 170 seconds and the target at 150, which leaves -20. The
        // remainder is not cut off at zero.
        rig.live->pauseCountdown();
        QCOMPARE(rig.live->clock().pausedRemaining, std::optional<double>(-20));
        rig.live->resumeCountdown();
        // The new target lies 20 seconds in the past, so the overrun goes on from where it was
        // paused.
        QCOMPARE(rig.live->clock().countdownTarget, std::optional<QDateTime>(rig.clock.addSecs(-20)));
    }

    void pauseAndResumeWithoutACountdownDoNothing()
    {
        LiveRig rig(5);
        rig.live->pauseCountdown();
        rig.live->resumeCountdown();
        QCOMPARE(rig.pushes(), 0);
        // Pausing without a target must not leave a remainder behind, or a later resume would
        // start a countdown nobody asked for.
        QCOMPARE(rig.live->clock(), ClockState());
    }

    // setShowsCountdown(false) with a staged clock: the staged clock stays
    // while it still shows the clock; otherwise it goes and the live countdown is turned off.
    void hidingWithAStagedClock_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("stagedRemains");
        QTest::addColumn<bool>("liveCountdown");

        // The take puts a countdown on air, then a clock and a new countdown are staged. Hiding
        // removes the countdown from the staged copy, which still has the clock to show, so the
        // live countdown is not touched.
        QTest::newRow("staged clock shows the clock") << "count:1 take clockon count:5" << true << true;
        // Without the countdown the staged copy has nothing to show. It is dropped and the live
        // countdown goes off.
        QTest::newRow("staged clock shows only the countdown") << "count:1 take count:5" << false << false;
    }

    void hidingWithAStagedClock()
    {
        QFETCH(QString, setup);
        QFETCH(bool, stagedRemains);
        QFETCH(bool, liveCountdown);

        LiveRig rig(5, Mode::previewProgram);
        RUN_SCRIPT(rig, setup);
        // The live countdown must be on beforehand, or the row that expects it off would pass
        // without proving anything.
        QVERIFY(rig.live->clock().showsCountdown);
        rig.live->setShowsCountdown(false);
        QCOMPARE(bool(rig.live->stagedClock()), stagedRemains);
        QCOMPARE(rig.live->clock().showsCountdown, liveCountdown);
        if (stagedRemains)
            QVERIFY(!rig.live->stagedClock()->showsCountdown);
    }

    void directModeClockSwitches()
    {
        LiveRig rig(5);
        // With nothing staged in direct mode, both switches reach the air at once, one push each
        // and without animation.
        rig.live->setShowsClock(true);
        QVERIFY(rig.outputs->last().clock.showsClock);
        QVERIFY(!rig.outputs->applied.last().animated);
        rig.live->setShowsClock(false);
        QVERIFY(!rig.outputs->last().clock.showsClock);
        QCOMPARE(rig.pushes(), 2);
    }

    // Notices reach the audience, the stage or both through the one state.
    void notices_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("drawnForAudience");
        QTest::addColumn<QString>("stage");

        QTest::newRow("audience") << "note:주차안내 msg" << true << "";
        QTest::newRow("stage") << "note:주차안내 dest:stage msg" << false << "주차안내";
        QTest::newRow("both") << "note:주차안내 dest:both msg" << true << "주차안내";
        // Black keeps the notice from the audience, but the stage still gets its text.
        QTest::newRow("both, blacked out") << "note:주차안내 dest:both msg black" << false << "주차안내";
        QTest::newRow("hidden again") << "note:주차안내 dest:both msg hide" << false << "";
    }

    void notices()
    {
        QFETCH(QString, script);
        QFETCH(bool, drawnForAudience);
        QFETCH(QString, stage);

        LiveRig rig(5);
        RUN_SCRIPT(rig, script);
        QCOMPARE(rig.outputs->last().drawsMessage(), drawnForAudience);
        QCOMPARE(rig.outputs->last().stageMessage(), stage);
        // Holds for the rows that end in black or hide too: the last push of each script is
        // animated.
        QVERIFY(rig.outputs->applied.last().animated);
    }

    void blankNoticeIsNotShown()
    {
        LiveRig rig(5);
        MessageState message;
        message.text = QStringLiteral("  \n ");
        rig.live->setMessage(message);
        // Leaves out whatever setting the text pushed. The spy is also made after it, so both
        // counts belong to showMessage.
        rig.outputs->applied.clear();
        QSignalSpy changed(rig.live.get(), &LiveController::messageChanged);
        // The text is just spaces and a line break, so it counts as blank and the refusal changes
        // nothing.
        rig.live->showMessage();
        QCOMPARE(rig.pushes(), 0);
        QVERIFY(!rig.live->message().isVisible);
        QCOMPARE(changed.count(), 0);
    }

    void editingAVisibleNoticeWhileLocked()
    {
        LiveRig rig(5);
        // The text is edited after the lock is on. Editing is not guarded, so the visible notice
        // changes on air.
        RUN_SCRIPT(rig, "note:첫소식 msg lock note:둘째소식");
        QCOMPARE(rig.outputs->last().message.text, QStringLiteral("둘째소식"));
        QVERIFY(rig.outputs->last().message.isVisible);
        RUN_SCRIPT(rig, "hide");
        // Hiding is guarded, unlike editing: the notice stays up and the refusal is recorded.
        QVERIFY(rig.outputs->last().message.isVisible);
        QVERIFY(rig.live->lockRefusedAt());
    }
};

QTEST_GUILESS_MAIN(tst_LiveClock)
#include "tst_LiveClock.moc"
