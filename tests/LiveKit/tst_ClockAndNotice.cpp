#include "RecordingOutputs.h"

#include <LiveKit/Clock/ClockAndNotice.h>

#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

namespace {

const QDateTime kNow(QDate(2026, 3, 1), QTime(10, 30, 0), Qt::UTC);

// The clock and notice alone: the hooks stand in for the live controller, an
// output update hands the part's clock and notice to a recording sink, a
// batch makes one animated update at its end, the lock refuses and counts.
struct ClockRig {
    ClockRig() : changes([this](unsigned groups) { reports.append(groups); }), part(changes, hooks()) {}

    ClockAndNotice::Hooks hooks()
    {
        ClockAndNotice::Hooks h;
        h.refusedByLock = [this] {
            refusals += locked ? 1 : 0;
            return locked;
        };
        h.stagesFirst = [this] { return staging; };
        h.now = [] { return kNow; };
        h.pushOutput = [this](bool animated) { push(animated); };
        h.batch = [this](const std::function<void()>& changes) {
            batching = true;
            changes();
            batching = false;
            push(true);
        };
        h.clearSlideText = [this] { textCleared = true; };
        return h;
    }

    void push(bool animated)
    {
        if (batching)
            return;
        OutputState state;
        state.clock = part.clock();
        state.message = part.message();
        state.isCleared = textCleared;
        sink.apply(state, animated);
    }

    // "clockon" "clockoff" "counton" "countoff" "count:M" "until" "pause"
    // "resume" "stop" "zero" "note:<text>" "msg" "hide" "withdraw".
    void run(const QString& script)
    {
        for (const QString& word : script.split(u' ', Qt::SkipEmptyParts)) {
            const QString op = word.section(u':', 0, 0);
            const QString arg = word.section(u':', 1);
            if (op == u"clockon")
                part.setShowsClock(true);
            else if (op == u"clockoff")
                part.setShowsClock(false);
            else if (op == u"counton")
                part.setShowsCountdown(true);
            else if (op == u"countoff")
                part.setShowsCountdown(false);
            else if (op == u"count")
                part.startCountdown(arg.toInt());
            else if (op == u"until")
                part.startCountdownUntil(kNow.addSecs(600), QStringLiteral("예배 시작까지"));
            else if (op == u"pause")
                part.pauseCountdown();
            else if (op == u"resume")
                part.resumeCountdown();
            else if (op == u"stop")
                part.stopCountdown();
            else if (op == u"zero")
                part.setCountdownZeroBehavior(ClockState::ZeroBehavior::countUp);
            else if (op == u"note") {
                MessageState message = part.message();
                message.text = arg;
                part.setMessage(message);
            } else if (op == u"msg")
                part.showMessage();
            else if (op == u"hide")
                part.hideMessage();
            else if (op == u"withdraw")
                part.withdrawMessage();
            else
                QFAIL(qPrintable(QStringLiteral("unknown word ") + word));
        }
    }

    bool locked = false;
    bool staging = false;
    bool batching = false;
    bool textCleared = false;
    int refusals = 0;
    RecordingStateSink sink;
    QList<unsigned> reports;
    LiveChanges changes;
    ClockAndNotice part;
};

} // namespace

class tst_ClockAndNotice : public QObject {
    Q_OBJECT

private slots:
    // Every operation hands the outputs at most one picture: the clock without
    // animation, the notice and the countdown that clears the text with it;
    // in preview/program what is shown waits as the staged clock, and the
    // lock refuses showing and starting but never pausing or stopping.
    void oneUpdatePerOperation_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("staging");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("pushes");
        QTest::addColumn<bool>("animated");
        QTest::addColumn<int>("refusals");
        QTest::addColumn<bool>("staged");

        QTest::newRow("clock on") << "" << false << false << "clockon" << 1 << false << 0 << false;
        QTest::newRow("clock on, staged") << "" << true << false << "clockon" << 0 << false << 0 << true;
        QTest::newRow("clock on, locked") << "" << false << true << "clockon" << 0 << false << 1 << false;
        QTest::newRow("countdown") << "" << false << false << "count:5" << 1 << true << 0 << false;
        QTest::newRow("countdown, staged") << "" << true << false << "count:5" << 0 << false << 0 << true;
        QTest::newRow("countdown, locked") << "" << false << true << "count:5" << 0 << false << 1 << false;
        QTest::newRow("until, locked") << "" << false << true << "until" << 0 << false << 1 << false;
        QTest::newRow("pause, locked") << "count:5" << false << true << "pause" << 1 << false << 0 << false;
        QTest::newRow("stop, locked") << "count:5" << false << true << "stop" << 1 << false << 0 << false;
        QTest::newRow("pause without countdown") << "" << false << false << "pause" << 0 << false << 0 << false;
        QTest::newRow("zero edits the staged clock") << "count:5" << true << false << "zero" << 0 << false << 0 << true;
        QTest::newRow("notice text") << "" << false << false << "note:주차안내" << 1 << true << 0 << false;
        QTest::newRow("notice shown") << "note:주차" << false << false << "msg" << 1 << true << 0 << false;
        QTest::newRow("blank notice not shown") << "note:\n " << false << false << "msg" << 0 << false << 0 << false;
        QTest::newRow("notice shown, locked") << "note:주차" << false << true << "msg" << 0 << false << 1 << false;
        QTest::newRow("notice hidden, locked")
            << "note:주차 msg" << false << true << "hide" << 0 << false << 1 << false;
        QTest::newRow("notice withdrawn, locked")
            << "note:주차 msg" << false << true << "withdraw" << 1 << true << 0 << false;
    }

    void oneUpdatePerOperation()
    {
        QFETCH(QString, setup);
        QFETCH(bool, staging);
        QFETCH(bool, locked);
        QFETCH(QString, operation);

        ClockRig rig;
        rig.staging = staging;
        rig.run(setup);
        rig.locked = locked;
        rig.sink.applied.clear();
        rig.reports.clear();
        const ClockState clockBefore = rig.part.clock();
        const MessageState messageBefore = rig.part.message();

        rig.run(operation);
        QTEST(int(rig.sink.applied.size()), "pushes");
        if (!rig.sink.applied.isEmpty())
            QTEST(rig.sink.applied.last().animated, "animated");
        QTEST(rig.refusals, "refusals");
        QTEST(rig.part.stagedClock().has_value(), "staged");
        // Observers hear of an operation at most once, after it has settled.
        QVERIFY(rig.reports.size() <= 1);
        if (rig.refusals > 0) {
            QCOMPARE(rig.part.clock(), clockBefore);
            QCOMPARE(rig.part.message(), messageBefore);
            QVERIFY(rig.reports.isEmpty());
        }
        // The outputs always show the part's own values.
        if (!rig.sink.applied.isEmpty()) {
            QCOMPARE(rig.sink.last().clock, rig.part.clock());
            QCOMPARE(rig.sink.last().message, rig.part.message());
        }
    }

    // A direct countdown runs from now and hides the slide text in the same
    // picture; a pause freezes what is left and a resume runs on from there.
    void countdownRunsPausesAndResumes()
    {
        ClockRig rig;
        rig.run("count:2");
        QCOMPARE(rig.sink.applied.size(), 1);
        QVERIFY(rig.sink.last().isCleared);
        QVERIFY(rig.sink.last().clock.showsCountdown);
        QCOMPARE(rig.sink.last().clock.countdownTarget, std::optional<QDateTime>(kNow.addSecs(120)));

        rig.run("pause");
        QCOMPARE(rig.part.clock().pausedRemaining, std::optional<double>(120));
        rig.run("resume");
        QVERIFY(!rig.part.clock().pausedRemaining);
        QCOMPARE(rig.part.clock().countdownTarget, std::optional<QDateTime>(kNow.addSecs(120)));
        rig.run("stop");
        QVERIFY(!rig.part.clock().showsCountdown);
        QVERIFY(!rig.part.clock().countdownTarget);
    }

    // TAKE puts the staged clock on air in one picture, a waiting countdown
    // starting now, and tells whether it was a countdown; without a staged
    // clock it does nothing.
    void takeStagedClock()
    {
        ClockRig rig;
        rig.staging = true;
        QVERIFY(!rig.part.takeStagedClock());
        QCOMPARE(rig.sink.applied.size(), 0);

        rig.run("count:5");
        QVERIFY(!rig.part.clock().showsCountdown);
        QVERIFY(rig.part.takeStagedClock());
        QCOMPARE(rig.sink.applied.size(), 1);
        QVERIFY(!rig.part.stagedClock());
        QVERIFY(rig.sink.last().clock.showsCountdown);
        QCOMPARE(rig.sink.last().clock.countdownTarget, std::optional<QDateTime>(kNow.addSecs(300)));
        QVERIFY(!rig.sink.last().clock.pausedRemaining);

        // A staged clock without a countdown goes on air too; it needs no cleared screen.
        rig.run("stop clockon");
        QVERIFY(!rig.part.takeStagedClock());
        QVERIFY(!rig.part.stagedClock());
        QVERIFY(rig.part.clock().showsClock);
        QCOMPARE(rig.sink.applied.size(), 3);
    }

    // Hiding the last shown part of a staged clock drops the staged clock and
    // changes the one on air; hiding one of two keeps the staged clock for TAKE.
    void hidingAStagedClock()
    {
        ClockRig rig;
        rig.staging = true;
        rig.run("clockon counton");
        rig.staging = false;
        rig.sink.applied.clear();

        rig.run("countoff");
        QVERIFY(rig.part.stagedClock());
        QVERIFY(rig.part.stagedClock()->showsClock);
        QCOMPARE(rig.sink.applied.size(), 0);

        rig.run("clockoff");
        QVERIFY(!rig.part.stagedClock());
        QCOMPARE(rig.sink.applied.size(), 1);
        QVERIFY(!rig.part.clock().showsClock);
    }
};

QTEST_GUILESS_MAIN(tst_ClockAndNotice)
#include "tst_ClockAndNotice.moc"
