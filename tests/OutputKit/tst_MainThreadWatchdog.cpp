/*
 * Checks that a stalled main thread brings hidden mouse pointers back once, and that a busy-free,
 * short or stopped watch brings back nothing. Most tests hide a pointer through the concealer,
 * start the watchdog, then either hand checkOnce a time moved into the future or really block the
 * main thread while the polling thread works. The result is read from the restore counter and from
 * takeRecovered, which empties its record when read. The last group counts polling threads after
 * mixed start and stop calls.
 */
#include "SilentCursorBackend.h"

#include <OutputKit/Outputs/CursorConcealer.h>
#include <OutputKit/Outputs/MainThreadWatchdog.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vesperon;
using namespace vesperon::test;
using namespace std::chrono_literals;

namespace {

// A concealer whose pointer calls only record, and whose emergency restore
// counts; the watchdog reaches it exactly as in the program.
struct Rig {
    // Atomic because the restore can run on the polling thread while the test reads the count on
    // the main thread.
    std::atomic<int> restores{0};
    CursorConcealer concealer{std::make_unique<SilentCursorBackend>(),
                              [this](const QList<std::uint32_t>&) { ++restores; }};
    // Declared last so that it is destroyed first: its callback uses the concealer, whose own
    // callback uses the counter.
    MainThreadWatchdog watchdog{[this] { return concealer.emergencyShowAll(); }, 20ms};
};

const QRegularExpression kLogLine(QStringLiteral("^Vesperon: 메인 스레드가 \\d+초 멈춰 커서를 되돌렸습니다$"));

// Runs the event loop, idle, until the watchdog has made `checks` more tests.
// Only another thread wakes the loop, and only at the end.
void idleUntilChecks(MainThreadWatchdog& watchdog, int checks)
{
    // Counted from the present value, since the polling thread may have made tests before this
    // call.
    const int target = watchdog.checksDone() + checks;
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::thread waker([&] {
        // The deadline keeps a watchdog that stopped testing from hanging the run; the function
        // then returns as usual and the caller's checks decide.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (watchdog.checksDone() < target && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        // Set before the quit is queued. If the waker ends before the test of this flag, the loop
        // is skipped; if it ends just after, the queued quit is still waiting when the loop
        // starts.
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (!done)
        loop.exec();
    // The waker refers to the loop and the flag on this stack, so it must end before they go.
    waker.join();
}

} // namespace

class tst_MainThreadWatchdog : public QObject {
    Q_OBJECT

private slots:
    void checkOnce_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<double>("quietSeconds");
        QTest::addColumn<bool>("pointerHidden");
        QTest::addColumn<bool>("restores");

        // The default patience has to lie between the 3.0 s here, which restores nothing, and the
        // 7.2 s of the log test, which does.
        QTest::newRow("stall with a hidden pointer") << true << 10.0 << true << true;
        QTest::newRow("quiet below patience") << true << 3.0 << true << false;
        QTest::newRow("stall without a hidden pointer") << true << 10.0 << false << false;
        QTest::newRow("stopped, long quiet") << false << 600.0 << true << false;
    }

    void checkOnce()
    {
        QFETCH(bool, running);
        QFETCH(double, quietSeconds);
        QFETCH(bool, pointerHidden);
        QFETCH(bool, restores);

        Rig rig;
        if (pointerHidden)
            rig.concealer.hide(3);
        rig.watchdog.start();
        if (!running)
            rig.watchdog.stop();
        // Expected only in restoring rows, because QtTest fails a test whose announced message
        // never comes.
        if (restores)
            QTest::ignoreMessage(QtInfoMsg, kLogLine);

        // Time is moved, not slept through: a row of 10.0 asks about a moment ten seconds ahead.
        const auto now = MainThreadWatchdog::Clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                                std::chrono::duration<double>(quietSeconds));
        QCOMPARE(rig.watchdog.checkOnce(now), restores);
        QCOMPARE(rig.watchdog.takeRecovered(),
                 restores ? QSet<MainThreadWatchdog::DisplayID>{3} : QSet<MainThreadWatchdog::DisplayID>{});
        QCOMPARE(rig.restores.load(), restores ? 1 : 0);
        // Taken once: the consumer empties the record.
        QVERIFY(rig.watchdog.takeRecovered().isEmpty());
        // A second test of the same stall finds the pointers already shown.
        QVERIFY(!rig.watchdog.checkOnce(now));
    }

    void logLineNamesTheQuietSeconds()
    {
        Rig rig;
        rig.concealer.hide(2);
        rig.watchdog.start();
        // The exact text pins the number: 7.2 s of quiet is told as 7.
        QTest::ignoreMessage(QtInfoMsg, "Vesperon: 메인 스레드가 7초 멈춰 커서를 되돌렸습니다");
        QVERIFY(rig.watchdog.checkOnce(MainThreadWatchdog::Clock::now() + 7200ms));
    }

    void blockedMainThreadGetsThePointerBack()
    {
        Rig rig;
        rig.watchdog.setPatience(0.3);
        rig.concealer.hide(3);
        rig.watchdog.start();
        QTest::ignoreMessage(QtInfoMsg, kLogLine);

        // The main thread stalls: no event is handled until the restore came (or 20 s passed).
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        // A plain sleep, not QTRY, which would handle events and so end the stall.
        while (rig.restores.load() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        // The stall lasts on after the restore: still one restore, one record.
        std::this_thread::sleep_for(300ms);

        QCOMPARE(rig.restores.load(), 1);
        QCOMPARE(rig.watchdog.takeRecovered(), QSet<MainThreadWatchdog::DisplayID>{3});
        QVERIFY(rig.watchdog.takeRecovered().isEmpty());
        rig.watchdog.stop();
    }

    void idleEventLoopIsHealthy()
    {
        Rig rig;
        // Short against the wait below: 40 tests at 20 ms make 0.8 s, so a loop wrongly taken as
        // stalled would show.
        rig.watchdog.setPatience(0.3);
        rig.concealer.hide(4);
        rig.watchdog.start();

        // Forty tests at 20 ms apart span well over the patience with nothing to do.
        idleUntilChecks(rig.watchdog, 40);

        QCOMPARE(rig.restores.load(), 0);
        QVERIFY(rig.watchdog.takeRecovered().isEmpty());
        // The pointer is still hidden, so no restore slipped past the counter.
        QCOMPARE(rig.concealer.concealedDisplays(), QSet<CursorConcealer::DisplayID>{4});
        rig.watchdog.stop();
    }

    void startStopLeaveOnePollingThread_data()
    {
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<int>("threads");

        QTest::newRow("start") << "start" << 1;
        QTest::newRow("start twice") << "start start" << 1;
        QTest::newRow("stop then start") << "start stop start" << 1;
        QTest::newRow("stop, start, stop, start") << "start stop start stop start" << 1;
        QTest::newRow("stop") << "start stop" << 0;
    }

    void startStopLeaveOnePollingThread()
    {
        QFETCH(QString, sequence);
        QFETCH(int, threads);

        Rig rig;
        for (const QString& step : sequence.split(QLatin1Char(' '))) {
            if (step == QLatin1String("start"))
                rig.watchdog.start();
            else
                rig.watchdog.stop();
        }
        // The count gets time to settle, as a polling thread may start or end after the call has
        // returned.
        QTRY_COMPARE(rig.watchdog.pollingThreads(), threads);
        if (threads > 0) {
            // Still one after it has polled a while.
            const int target = rig.watchdog.checksDone() + 10;
            QTRY_VERIFY_WITH_TIMEOUT(rig.watchdog.checksDone() >= target, 20000);
        }
        QCOMPARE(rig.watchdog.pollingThreads(), threads);
        QCOMPARE(rig.watchdog.isRunning(), threads > 0);
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    tst_MainThreadWatchdog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MainThreadWatchdog.moc"
