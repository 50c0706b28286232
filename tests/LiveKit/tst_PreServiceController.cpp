// The announcement loop and the pre-service countdown, driven by hand through
// tick() with the rig's clock, over recording outputs.
#include "LiveFixtures.h"

#include <LiveKit/PreService/PreServiceController.h>
#include <Platform/Settings/Settings.h>

#include <QSignalSpy>
#include <QTest>

#include <ctime>

using namespace vesperon;
using namespace vesperon::test;
using Mode = PreServiceController::CountdownMode;

namespace {

// Switches the controller's own timer off, so the loop and countdown move only when a test ticks
// them. The reference belongs to the rig's live controller and must not outlive the rig.
PreServiceController& loopOf(LiveRig& rig)
{
    PreServiceController& pre = LiveParts(*rig.live).preService();
    pre.setRunsTimer(false);
    return pre;
}

// The offset counts from the fixed start time, not from the previous tick: calls with 5 and then
// 10 are five seconds apart. The clock is set first because the tick reads the time from it.
void tickAt(LiveRig& rig, int secondsFromStart)
{
    rig.clock = fixedNow().addSecs(secondsFromStart);
    rig.live->tickPreService();
}

} // namespace

// Tests that get the controller from loopOf are driven by hand. Those that take it from LiveParts
// keep the real timer, because they check the timer itself or do not depend on it.
class tst_PreServiceController : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        QCoreApplication::setApplicationName(QStringLiteral("PreService"));
        // Service start times are wall-clock times; the rig's clock is 10:30 UTC.
        qputenv("TZ", "UTC");
        // The C library may already have cached a zone, so it is told to read TZ again. Otherwise
        // an hour such as 11 could be taken in the machine's local zone and the expected seconds
        // would be off.
        tzset();
    }
    // Runs before every test and every data row. Assignments are persisted, so without it an
    // interval set in one test would become the starting interval of the next.
    void init() { clearSettings(); }

    // Asking twice must give the same object, since loop and countdown state live in it. Merely
    // creating it starts neither a loop nor a timer.
    void madeOnceByTheLiveController()
    {
        LiveRig rig(3);
        PreServiceController& first = LiveParts(*rig.live).preService();
        QCOMPARE(&LiveParts(*rig.live).preService(), &first);
        QVERIFY(!first.isLooping());
        QVERIFY(!first.hasTimer());
        QVERIFY(!first.stopReason());
    }

    // Only the interval is brought into range when read, here 5 to 60. Hour and duration come back
    // as stored, and a value of the wrong type gives way to the default.
    void settingsAsRead_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // A stored 3 is raised to 5, and in the next row 90 is lowered to 60.
        QTest::newRow("interval below range") << "loopInterval" << QVariant(3) << "loopInterval"
                                              << "5";
        QTest::newRow("interval above range") << "loopInterval" << QVariant(90) << "loopInterval"
                                              << "60";
        QTest::newRow("interval in range") << "loopInterval" << QVariant(12) << "loopInterval"
                                           << "12";
        // Text that is no number yields the default 8, not the lower limit 5.
        QTest::newRow("interval of another type") << "loopInterval" << QVariant("abc") << "loopInterval"
                                                  << "8";
        // A fraction is not rounded or cut to 9; it counts as unreadable and yields the default 8.
        QTest::newRow("interval with a fraction") << "loopInterval" << QVariant("9.5") << "loopInterval"
                                                  << "8";
        QTest::newRow("duration mode") << "countdownMode" << QVariant("duration") << "countdownMode"
                                       << "duration";
        // Mode words are matched with their case, so the capital letter makes this an unknown word
        // and the mode falls back to time.
        QTest::newRow("other mode text") << "countdownMode" << QVariant("Duration") << "countdownMode"
                                         << "time";
        QTest::newRow("mode of another type") << "countdownMode" << QVariant(1) << "countdownMode"
                                              << "time";
        QTest::newRow("hour as stored") << "targetHour" << QVariant(-4) << "targetHour"
                                        << "-4";
        QTest::newRow("hour of another type") << "targetHour" << QVariant("x") << "targetHour"
                                              << "11";
        QTest::newRow("minute as stored") << "targetMinute" << QVariant(45) << "targetMinute"
                                          << "45";
        QTest::newRow("duration not clamped") << "durationMinutes" << QVariant(0) << "durationMinutes"
                                              << "0";
        QTest::newRow("stop at zero off") << "stopsLoopAtZero" << QVariant(false) << "stopsLoopAtZero"
                                          << "0";
        // An integer 0 is not accepted as false. The default, true, remains, which reads as 1
        // here.
        QTest::newRow("stop at zero of another type") << "stopsLoopAtZero" << QVariant(0) << "stopsLoopAtZero"
                                                      << "1";
    }

    void settingsAsRead()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        // Stored before the rig exists, so that the controller finds the value when it is made.
        QVERIFY(Settings::set(QStringLiteral("preService.") + key, stored));
        LiveRig rig(3);
        const PreServiceController& pre = LiveParts(*rig.live).preService();
        // All fields are turned into text so one table can cover numbers, words and flags. A field
        // name missing from the hash gives an empty string, which matches no expected value.
        const QHash<QString, QString> fields{
            {"loopInterval", QString::number(pre.loopInterval())},
            {"countdownMode", CountdownModes::table.word(pre.countdownMode())},
            {"targetHour", QString::number(pre.targetHour())},
            {"targetMinute", QString::number(pre.targetMinute())},
            {"durationMinutes", QString::number(pre.durationMinutes())},
            {"stopsLoopAtZero", QString::number(int(pre.stopsLoopAtZero()))},
        };
        QCOMPARE(fields.value(field), expected);
    }

    // Setters keep what they are given, and the range is applied only on reading back: 61 stays 61
    // in this controller and becomes 60 in the next one.
    void assignmentsPersistUnclamped()
    {
        {
            LiveRig rig(3);
            PreServiceController& pre = loopOf(rig);
            pre.setLoopInterval(61);
            pre.setCountdownMode(Mode::duration);
            pre.setDurationMinutes(200);
            pre.setStopsLoopAtZero(false);
            pre.setTargetHour(7);
            pre.setTargetMinute(15);
            QCOMPARE(pre.loopInterval(), 61);
            QCOMPARE(pre.durationMinutes(), 200);
        }
        // The first rig is gone by now, so these values can only come from the stored settings.
        LiveRig again(3);
        const PreServiceController& pre = LiveParts(*again.live).preService();
        QCOMPARE(pre.loopInterval(), 60);
        QCOMPARE(pre.countdownMode(), Mode::duration);
        QCOMPARE(pre.durationMinutes(), 200);
        QCOMPARE(pre.stopsLoopAtZero(), false);
        QCOMPARE(pre.targetHour(), 7);
        QCOMPARE(pre.targetMinute(), 15);
    }

    // Starting keeps the slide that is on air, or takes the first if there is none, and lifts
    // whatever covers it. A count of -1 means no open song, while 0 means a song that has no
    // slides; neither can loop.
    void loopStart_data()
    {
        QTest::addColumn<int>("slides");
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("looping");
        QTest::addColumn<int>("liveIndex"); // -1 for none
        QTest::addColumn<bool>("refusalRecorded");
        QTest::newRow("no song open") << -1 << "" << false << -1 << false;
        QTest::newRow("song without slides") << 0 << "" << false << -1 << false;
        QTest::newRow("nothing live starts at the first") << 4 << "" << true << 0 << false;
        QTest::newRow("the slide on air") << 4 << "go:2" << true << 2 << false;
        QTest::newRow("black lifted") << 4 << "go:2 black" << true << 2 << false;
        QTest::newRow("cleared text back") << 4 << "go:3 clear" << true << 3 << false;
        QTest::newRow("web page lifted") << 4 << "web" << true << 0 << false;
        // A locked output refuses the start: slide 1 stays on air, no loop runs, and the refusal
        // is recorded.
        QTest::newRow("locked") << 4 << "go:1 lock" << false << 1 << true;
    }

    void loopStart()
    {
        QFETCH(int, slides);
        QFETCH(QString, before);
        QFETCH(bool, looping);
        QFETCH(int, liveIndex);
        QFETCH(bool, refusalRecorded);
        LiveRig rig(slides);
        RUN_SCRIPT(rig, before);
        PreServiceController& pre = loopOf(rig);
        pre.startLoop();
        QCOMPARE(pre.isLooping(), looping);
        // An absent live index becomes -1 to match the table.
        QCOMPARE(rig.live->liveIndex().value_or(-1), liveIndex);
        QCOMPARE(rig.live->lockRefusedAt().has_value(), refusalRecorded);
        // No interval was set, so this is the default of 8, and a fresh start has all of it left.
        // Without a loop there is no value at all, not a zero.
        QCOMPARE(pre.secondsToNext(), looping ? std::optional<int>(8) : std::nullopt);
        if (looping) {
            QVERIFY(!rig.live->isBlack());
            QVERIFY(!rig.live->isCleared());
            QVERIFY(!rig.live->webPageLive());
        }
    }

    void stepsAndWrapsAround_data()
    {
        QTest::addColumn<int>("slides");
        QTest::addColumn<QList<int>>("onAir"); // after each interval
        // The loop starts on slide 0, which the list leaves out. Three steps give 1, 2 and, past
        // the end, 0 again.
        QTest::newRow("three slides") << 3 << QList<int>{1, 2, 0, 1};
        // The index cannot show a step here, so the push count checked below is what proves that
        // the slide is sent again.
        QTest::newRow("one slide again and again") << 1 << QList<int>{0, 0, 0};
    }

    void stepsAndWrapsAround()
    {
        QFETCH(int, slides);
        QFETCH(QList<int>, onAir);
        LiveRig rig(slides);
        PreServiceController& pre = loopOf(rig);
        pre.setLoopInterval(5);
        pre.startLoop();
        int pushes = rig.pushes();
        for (int step = 0; step < onAir.size(); ++step) {
            // Each round ticks one second early and then on time: 4 and 5, then 9 and 10, then 14
            // and 15. The early tick must show one second left and push nothing.
            const int due = 5 * (step + 1);
            tickAt(rig, due - 1);
            QCOMPARE(pre.secondsToNext(), std::optional<int>(1));
            QCOMPARE(rig.pushes(), pushes);
            tickAt(rig, due);
            QVERIFY(pre.isLooping());
            QCOMPARE(rig.live->liveIndex(), std::optional<int>(onAir.at(step)));
            QCOMPARE(pre.secondsToNext(), std::optional<int>(5));
            // Only growth is required, so the test does not depend on how many pushes one step
            // takes.
            QVERIFY(rig.pushes() > pushes);
            pushes = rig.pushes();
        }
    }

    // The loop gives way when the slide or what covers it is changed from outside. Background,
    // clock, notice and countdown can change around the slide without ending it.
    void stopsOnTheOperatorsChangesOnly_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("stops");
        QTest::newRow("another slide") << "go:3" << true;
        QTest::newRow("black") << "black" << true;
        QTest::newRow("clear") << "clear" << true;
        QTest::newRow("captured window") << "capture" << true;
        QTest::newRow("web page") << "web" << true;
        QTest::newRow("foreground media") << "show:clip.mp4" << true;
        QTest::newRow("another song") << "open" << true;
        QTest::newRow("background") << "setbg:b.jpg" << false;
        QTest::newRow("clock") << "clockon" << false;
        QTest::newRow("notice") << "note:안내 msg" << false;
        QTest::newRow("countdown") << "until" << false;
        QTest::newRow("nothing") << "" << false;
    }

    void stopsOnTheOperatorsChangesOnly()
    {
        QFETCH(QString, change);
        QFETCH(bool, stops);
        LiveRig rig(5);
        PreServiceController& pre = loopOf(rig);
        pre.startLoop();
        // Eight seconds is the default interval, so the loop has made one step of its own by now.
        // That step must not be mistaken for a change by the operator.
        tickAt(rig, 8);
        QCOMPARE(rig.live->liveIndex(), std::optional<int>(1));
        if (change == u"open") {
            auto other = std::make_shared<LibraryItem>(LibraryItemInfo{
                QStringLiteral("other"), QUrl::fromLocalFile(QStringLiteral("/songs/다른.vesperon")), "다른"});
            other->loaded = songOfSlides(5);
            rig.live->openNow(other);
            // The other song has the same number of slides and is put on the same index the loop
            // had reached. The index alone therefore cannot reveal the change; the loop has to
            // notice that the song is different.
            rig.live->jumpToSlide(1);
        } else {
            RUN_SCRIPT(rig, change);
        }
        // The next step would be due at 16, so a stop seen at 9 did not wait for a step.
        tickAt(rig, 9);
        QCOMPARE(pre.isLooping(), !stops);
        QCOMPARE(pre.stopReason(),
                 stops ? std::optional<QString>(QStringLiteral("화면을 바꿔서 반복을 멈췄습니다")) : std::nullopt);
        QCOMPARE(pre.secondsToNext().has_value(), !stops);
    }

    void intervalChangedWhileLooping()
    {
        LiveRig rig(4);
        PreServiceController& pre = loopOf(rig);
        // With 20 seconds between steps, the tick at 6 leaves 14.
        pre.setLoopInterval(20);
        pre.startLoop();
        tickAt(rig, 6);
        QCOMPARE(pre.secondsToNext(), std::optional<int>(14));
        // Counted from the last step, and already past: the next tick steps.
        pre.setLoopInterval(5);
        // The step was due at 5 and the clock stands at 6, so the remainder would be -1; it is
        // shown as 0. The setter itself does not step, as the unchanged index confirms.
        QCOMPARE(pre.secondsToNext(), std::optional<int>(0));
        QCOMPARE(rig.live->liveIndex(), std::optional<int>(0));
        tickAt(rig, 6);
        QCOMPARE(rig.live->liveIndex(), std::optional<int>(1));
        // The late step starts a full interval from the moment it was made, at 6, rather than from
        // the missed time at 5.
        QCOMPARE(pre.secondsToNext(), std::optional<int>(5));
    }

    // A lock pauses the steps without ending the loop, and steps missed under it are not made up
    // afterwards.
    void lockHeldThenLifted()
    {
        LiveRig rig(4);
        PreServiceController& pre = loopOf(rig);
        pre.setLoopInterval(5);
        pre.startLoop();
        // Locked only after the start, because a locked output would refuse to start the loop at
        // all.
        rig.live->toggleOutputLock();
        const int pushes = rig.pushes();
        tickAt(rig, 5);
        tickAt(rig, 10);
        QVERIFY(pre.isLooping());
        QCOMPARE(rig.live->liveIndex(), std::optional<int>(0));
        QCOMPARE(rig.pushes(), pushes);
        // The due step moved one interval further at each due tick.
        QCOMPARE(pre.secondsToNext(), std::optional<int>(5));
        rig.live->toggleOutputLock();
        // The due times 5 and 10 passed under the lock, leaving the next one at 15. Lifting the
        // lock at 10 therefore brings nothing forward, and at 15 the loop moves by one slide, not
        // three.
        tickAt(rig, 14);
        QCOMPARE(rig.live->liveIndex(), std::optional<int>(0));
        tickAt(rig, 15);
        QCOMPARE(rig.live->liveIndex(), std::optional<int>(1));
        QVERIFY(pre.isLooping());
    }

    // The clock stands at 10:30. In time mode the target must lie later on the same day; in
    // duration mode it is counted from now.
    void countdownTargets_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("expectedSeconds"); // -1 for none
        // From 10:30 to 11:00 is 30 minutes, or 1800 seconds. The duration of 5 is ignored in this
        // mode.
        QTest::newRow("later today") << Mode::time << 11 << 0 << 5 << 1800;
        QTest::newRow("a minute later") << Mode::time << 10 << 31 << 5 << 60;
        // A target equal to the present time leaves nothing to count, so the start is refused.
        QTest::newRow("the current minute") << Mode::time << 10 << 30 << 5 << -1;
        QTest::newRow("already past") << Mode::time << 9 << 0 << 5 << -1;
        // Midnight is taken as the start of today, already past, and is not moved on to tomorrow.
        QTest::newRow("midnight") << Mode::time << 0 << 0 << 5 << -1;
        QTest::newRow("duration") << Mode::duration << 0 << 0 << 5 << 300;
        // Durations below one minute are raised to one, so both 0 and -3 give 60 seconds.
        QTest::newRow("zero minutes") << Mode::duration << 0 << 0 << 0 << 60;
        QTest::newRow("negative minutes") << Mode::duration << 0 << 0 << -3 << 60;
    }

    void countdownTargets()
    {
        QFETCH(Mode, mode);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(int, duration);
        QFETCH(int, expectedSeconds);
        LiveRig rig(3);
        PreServiceController& pre = loopOf(rig);
        pre.setCountdownMode(mode);
        pre.setTargetHour(hour);
        pre.setTargetMinute(minute);
        pre.setDurationMinutes(duration);
        const int pushes = rig.pushes();
        const bool started = pre.startCountdown();
        QCOMPARE(started, expectedSeconds >= 0);
        QCOMPARE(pre.isCountdownRunning(), started);
        const ClockState& clock = rig.live->clock();
        // A refused start must leave no trace: no push, no countdown on the clock and no remaining
        // seconds.
        if (!started) {
            QCOMPARE(rig.pushes(), pushes);
            QVERIFY(!clock.showsCountdown);
            QVERIFY(!pre.countdownSeconds());
            return;
        }
        // The clock holds the target as a point in time, so it is compared with the start time
        // plus the expected seconds.
        QCOMPARE(clock.countdownTarget, std::optional<QDateTime>(fixedNow().addSecs(expectedSeconds)));
        QCOMPARE(clock.countdownLabel, std::optional<QString>(QStringLiteral("예배 시작까지")));
        QCOMPARE(pre.countdownSeconds(), std::optional<int>(expectedSeconds));
    }

    void countdownRefusedWhileLocked()
    {
        LiveRig rig(3);
        PreServiceController& pre = loopOf(rig);
        // Duration mode always has a target ahead, so the lock is the only thing left that can
        // cause the refusal.
        pre.setCountdownMode(Mode::duration);
        rig.live->toggleOutputLock();
        QVERIFY(!pre.startCountdown());
        QVERIFY(rig.live->lockRefusedAt());
        QVERIFY(!rig.live->clock().showsCountdown);
    }

    // The loop ends at zero only if the setting asks for it. With no loop running there is nothing
    // to stop, and no reason may be left behind.
    void zeroEndsTheCountdown_data()
    {
        QTest::addColumn<bool>("stopsLoopAtZero");
        QTest::addColumn<bool>("looping");
        QTest::addColumn<bool>("loopingAfter");
        QTest::newRow("stops the loop") << true << true << false;
        QTest::newRow("loop goes on") << false << true << true;
        QTest::newRow("no loop") << true << false << false;
    }

    void zeroEndsTheCountdown()
    {
        QFETCH(bool, stopsLoopAtZero);
        QFETCH(bool, looping);
        QFETCH(bool, loopingAfter);
        LiveRig rig(3);
        PreServiceController& pre = loopOf(rig);
        pre.setCountdownMode(Mode::duration);
        pre.setDurationMinutes(1);
        // Matches the one-minute countdown, so the next loop step and the zero fall due on the
        // same tick, at 60.
        pre.setLoopInterval(60);
        pre.setStopsLoopAtZero(stopsLoopAtZero);
        // Counting up would carry the clock on past zero. This countdown must leave the air at
        // zero all the same.
        rig.live->setCountdownZeroBehavior(ClockState::ZeroBehavior::countUp);
        if (looping)
            pre.startLoop();
        QVERIFY(pre.startCountdown());
        tickAt(rig, 59);
        QCOMPARE(pre.countdownSeconds(), std::optional<int>(1));
        QVERIFY(pre.isCountdownRunning());
        tickAt(rig, 60);
        QVERIFY(!pre.isCountdownRunning());
        QVERIFY(!pre.countdownSeconds());
        QVERIFY(!rig.live->clock().showsCountdown);
        QCOMPARE(pre.isLooping(), loopingAfter);
        // A reason is expected only where a running loop was ended. In the row without a loop it
        // stays empty although the setting is on.
        QCOMPARE(pre.stopReason(), looping && !loopingAfter
                                       ? std::optional<QString>(QStringLiteral("예배 시작 시간이 되어 멈췄습니다"))
                                       : std::nullopt);
    }

    void pausedCountdownHoldsItsValue()
    {
        LiveRig rig(3);
        PreServiceController& pre = loopOf(rig);
        pre.setCountdownMode(Mode::duration);
        pre.setDurationMinutes(2);
        QVERIFY(pre.startCountdown());
        // The clock moves without a tick, so the pause itself has to take the remainder: 120 less
        // 30 is 90 seconds.
        rig.clock = fixedNow().addSecs(30);
        rig.live->pauseCountdown();
        QVERIFY(pre.isCountdownRunning());
        // Far beyond the original end at 120 seconds. A paused countdown must neither reach zero
        // nor lose any of its 90 seconds.
        tickAt(rig, 500);
        QVERIFY(pre.isCountdownRunning());
        QCOMPARE(pre.countdownSeconds(), std::optional<int>(90));
    }

    void anotherCountdownReplacesIt()
    {
        LiveRig rig(3);
        PreServiceController& pre = LiveParts(*rig.live).preService();
        pre.setCountdownMode(Mode::duration);
        pre.setStopsLoopAtZero(true);
        pre.startLoop();
        QVERIFY(pre.startCountdown());
        QVERIFY(pre.hasTimer());
        // Started past the controller, under another title. The controller must stop counting it
        // as its own at once, before any tick.
        LiveParts(*rig.live).clockAndNotice().startCountdownUntil(fixedNow().addSecs(60), QStringLiteral("설교"));
        QVERIFY(!pre.isCountdownRunning());
        tickAt(rig, 1);
        QVERIFY(!pre.countdownSeconds());
        // Stopping leaves a countdown of another title alone.
        pre.stopCountdown();
        QVERIFY(rig.live->clock().showsCountdown);
        // Its zero does not stop the loop.
        tickAt(rig, 61);
        // The second countdown ended at 60. The controller did not start it, so it does not take
        // it off the air either.
        QVERIFY(rig.live->clock().showsCountdown);
        pre.stopLoop(std::nullopt);
        QVERIFY(!pre.hasTimer());
    }

    // Loop and countdown share one timer, which is held while either runs and dropped when both
    // have ended.
    void timerOnlyWhileRunning()
    {
        LiveRig rig(3);
        PreServiceController& pre = LiveParts(*rig.live).preService();
        pre.setCountdownMode(Mode::duration);
        pre.startLoop();
        QVERIFY(pre.hasTimer());
        QVERIFY(pre.startCountdown());
        pre.stopLoop(std::nullopt);
        // The loop is over, but the countdown still needs the ticks.
        QVERIFY(pre.hasTimer());
        pre.stopCountdown();
        QVERIFY(!pre.hasTimer());
        QVERIFY(!rig.live->clock().showsCountdown);
        // A countdown that leaves the air from elsewhere drops the timer at the next tick.
        QVERIFY(pre.startCountdown());
        // Stopped through the live controller, so the pre-service controller learns of it only
        // when it next ticks.
        rig.live->stopCountdown();
        pre.tick();
        QVERIFY(!pre.hasTimer());
        // With the timer disabled, even a new loop must not create one.
        pre.setRunsTimer(false);
        pre.startLoop();
        QVERIFY(!pre.hasTimer());
    }

    void theTimerTicks()
    {
        LiveRig rig(3);
        PreServiceController& pre = LiveParts(*rig.live).preService();
        pre.setLoopInterval(5);
        pre.startLoop();
        // The clock is put on the due time and left there, so however often the timer fires the
        // loop steps once: the next step would be due at 10. The check below runs the event loop
        // while it waits, which lets the timer fire.
        rig.clock = fixedNow().addSecs(5);
        QTRY_COMPARE(rig.live->liveIndex(), std::optional<int>(1));
    }

    void anIdleTickNotifiesNobody()
    {
        LiveRig rig(3);
        PreServiceController& pre = loopOf(rig);
        pre.setLoopInterval(10);
        pre.startLoop();
        // Brings the controller up to date first, with 8 of 10 seconds left, before the spy starts
        // to count.
        tickAt(rig, 2);
        QSignalSpy spy(&pre, &PreServiceController::changed);
        const int pushes = rig.pushes();
        tickAt(rig, 2);
        // Now 7.5 seconds are left, still within the same displayed second, so listeners must hear
        // nothing. At 3 the value becomes 7 and gives exactly one signal.
        rig.clock = fixedNow().addMSecs(2500);
        pre.tick();
        QCOMPARE(spy.count(), 0);
        QCOMPARE(rig.pushes(), pushes);
        tickAt(rig, 3);
        QCOMPARE(spy.count(), 1);
    }

    // The loop has already ended by itself when the manual stop comes. That call must still clear
    // the old reason, or a message about an earlier stop would linger.
    void stopByHandClearsTheReason()
    {
        LiveRig rig(3);
        PreServiceController& pre = loopOf(rig);
        pre.startLoop();
        RUN_SCRIPT(rig, "black");
        tickAt(rig, 1);
        QVERIFY(pre.stopReason());
        pre.stopLoop(std::nullopt);
        QVERIFY(!pre.stopReason());
    }
};

// Qt Test runs the private slots in the order they are declared and pairs each test with the slot
// of the same name ending in _data, so the two must be renamed together.
QTEST_GUILESS_MAIN(tst_PreServiceController)
#include "tst_PreServiceController.moc"
