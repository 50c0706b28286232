// Every way of ending the program goes through one rule: the table of
// sources and states, and the controller carrying its verdicts out.
#include <Platform/Storage/BackgroundWriter.h>
#include <ServiceKit/Session/SessionStore.h>
#include <Vesperon/QuitController.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;

// Makes the types known to Qt's meta-type system for the test tables' columns. The macro has to
// stand outside any namespace, hence the full names.
Q_DECLARE_METATYPE(vesperon::QuitSource)
Q_DECLARE_METATYPE(vesperon::QuitVerdict)
Q_DECLARE_METATYPE(vesperon::QuitState)

namespace {

// Builds a state for one table row. The arguments follow the member order of QuitState, and the
// last three default to false, so a row spells out only the flags up to the last one it needs.
QuitState state(bool allowsQuit, bool sessionEnding = false, bool backupDue = false, bool backupStarted = false)
{
    return QuitState{allowsQuit, sessionEnding, backupDue, backupStarted};
}

// A controller whose refusals and exits are recorded instead of shown and carried out.
struct Recorded {
    QuitController controller;
    int refusals = 0;
    QList<int> exits;
    Recorded()
    {
        // Both hooks hold a pointer to this object, so a Recorded has to stay where it was built.
        controller.onRefused = [this] { ++refusals; };
        // Keeping the codes in a list lets a test go on after an exit and notice a second one.
        controller.onExit = [this](int code) { exits << code; };
    }
};

} // namespace

class tst_QuitController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decides_data()
    {
        QTest::addColumn<QuitSource>("source");
        QTest::addColumn<QuitState>("state");
        QTest::addColumn<QuitVerdict>("verdict");
        QTest::addColumn<bool>("systemEnding");
        using S = QuitSource;
        using V = QuitVerdict;
        // The close button is refused whether or not quitting is allowed, unlike Ctrl+Q, which
        // passes once allowsQuit is set.
        QTest::newRow("close button") << S::closeButton << state(false) << V::refuse << false;
        QTest::newRow("close button after quit was allowed") << S::closeButton << state(true) << V::refuse << false;
        QTest::newRow("Ctrl+Q") << S::quitShortcut << state(false) << V::refuse << false;
        QTest::newRow("desktop quit request") << S::windowManager << state(false) << V::refuse << false;
        // The same desktop request is refused in the row above; the sessionEnding flag alone turns
        // it into a system ending.
        QTest::newRow("desktop quit while the session ends")
            << S::windowManager << state(false, true) << V::quitNow << true;
        QTest::newRow("quit command") << S::quitCommand << state(true) << V::quitNow << false;
        // A due backup postpones the exit. Once it has started, as in the next row, another
        // request ends the program without waiting for it.
        QTest::newRow("quit command, backup due")
            << S::quitCommand << state(true, false, true) << V::quitAfterBackup << false;
        QTest::newRow("second quit during the backup")
            << S::quitCommand << state(true, false, true, true) << V::quitNow << false;
        QTest::newRow("Ctrl+Q once quitting is allowed") << S::quitShortcut << state(true) << V::quitNow << false;
        // The system's own endings pass although allowsQuit is false, because protection is meant
        // for the operator's slips and not for a log-out or a signal.
        QTest::newRow("session manager") << S::sessionManager << state(false) << V::quitNow << true;
        QTest::newRow("logind shut-down") << S::systemShutdown << state(false) << V::quitNow << true;
        QTest::newRow("SIGTERM") << S::terminateSignal << state(false) << V::quitNow << true;
        QTest::newRow("SIGINT") << S::interruptSignal << state(false) << V::quitNow << true;
        // Passing the protection does not skip the backup: a signal still waits for one that is
        // due.
        QTest::newRow("SIGTERM, backup due")
            << S::terminateSignal << state(false, false, true) << V::quitAfterBackup << true;
    }

    void decides()
    {
        QFETCH(QuitSource, source);
        QFETCH(QuitState, state);
        QFETCH(QuitVerdict, verdict);
        QFETCH(bool, systemEnding);
        // Both functions work from the source and a plain state, so the rule is tested here
        // without a controller and without side effects.
        QCOMPARE(decideQuit(source, state), verdict);
        QCOMPARE(isSystemEnding(source, state), systemEnding);
    }

    void aRefusalShowsTheAlertAndKeepsRunning()
    {
        Recorded r;
        // Connected before the first request, since a spy counts only what is emitted after it was
        // made. A refusal is reported twice over, by the onRefused hook and by this signal, and a
        // repeated one is reported again.
        QSignalSpy refused(&r.controller, &QuitController::refused);
        QCOMPARE(r.controller.request(QuitSource::quitShortcut), QuitVerdict::refuse);
        QCOMPARE(r.controller.request(QuitSource::closeButton), QuitVerdict::refuse);
        QCOMPARE(r.refusals, 2);
        QCOMPARE(refused.count(), 2);
        QVERIFY(r.exits.isEmpty());
        QVERIFY(!r.controller.hasEnded());
        QCOMPARE(QuitController::refusalText(), QStringLiteral("실수로 종료되지 않도록 막혀 있습니다"));
        QCOMPARE(QuitController::refusalButton(), QStringLiteral("확인"));
    }

    void aSystemEndingLeavesProtectionOn()
    {
        Recorded r;
        r.controller.onExit = [](int) {}; // the ending is looked at, not carried out
        // Only the verdict is asked for, with the controller's real state. It is quitNow while
        // allowsQuit stays false, so a system ending does not need the protection lifted first.
        QCOMPARE(decideQuit(QuitSource::sessionManager, r.controller.state()), QuitVerdict::quitNow);
        QVERIFY(!r.controller.allowsQuit());
    }

    void aCancelledLogOutRestoresProtection()
    {
        Recorded r;
        // Far longer than the test takes, so it is the cancel below that ends this state and not
        // its lapse.
        r.controller.beginSessionEnding(60000);
        QCOMPARE(decideQuit(QuitSource::windowManager, r.controller.state()), QuitVerdict::quitNow);
        r.controller.cancelSessionEnding();
        // The request that would have quit a moment ago is now refused, and the refusal is shown
        // as usual.
        QCOMPARE(r.controller.request(QuitSource::windowManager), QuitVerdict::refuse);
        QCOMPARE(r.refusals, 1);
        QVERIFY(!r.controller.allowsQuit());
    }

    void aSessionEndingLapsesOnItsOwn()
    {
        Recorded r;
        // Nobody cancels this one. The retrying check below runs the event loop, which the lapse
        // needs, and its 5000 ms leave room for a slow machine.
        r.controller.beginSessionEnding(10);
        QTRY_VERIFY_WITH_TIMEOUT(!r.controller.state().sessionEnding, 5000);
        QCOMPARE(r.controller.request(QuitSource::windowManager), QuitVerdict::refuse);
    }

    void theQuitCommandClearsTheSnapshotAndEnds()
    {
        QTemporaryDir dir;
        SessionStore session(QUrl::fromLocalFile(dir.filePath(QStringLiteral("session.json"))));
        SessionStore::Snapshot snapshot;
        snapshot.songPath = QStringLiteral("/a.pro6");
        snapshot.savedAt = QDateTime::currentDateTimeUtc();
        session.save(snapshot);
        // The snapshot is written in the background. Waiting for it and checking the file first
        // makes its absence at the end prove a removal; otherwise a file that was never written
        // would pass too.
        QVERIFY(BackgroundWriter::shared().flush());
        QVERIFY(QFile::exists(session.fileURL().toLocalFile()));

        Recorded r;
        // The controller gets a pointer, so the store is declared before the Recorded and outlives
        // it.
        r.controller.setSession(&session);
        r.controller.quitFromCommand();
        QVERIFY(r.controller.allowsQuit());
        QCOMPARE(r.exits, QList<int>{0});
        // Checked without another flush: the file has to be gone by the time quitFromCommand
        // returns.
        QVERIFY(!QFile::exists(session.fileURL().toLocalFile()));
        QCOMPARE(r.refusals, 0);
    }

    void aQuitBeforeStartUpRemovesNoSnapshot()
    {
        // No session is handed over, as in a quit that comes before start-up has got that far. The
        // request has to cope with that and still exit with 0.
        Recorded r;
        QCOMPARE(r.controller.request(QuitSource::terminateSignal), QuitVerdict::quitNow);
        QCOMPARE(r.exits, QList<int>{0});
    }

    void aDueBackupRunsFirstAndASecondQuitEndsAtOnce()
    {
        QTemporaryDir dir;
        SessionStore session(QUrl::fromLocalFile(dir.filePath(QStringLiteral("session.json"))));
        Recorded r;
        r.controller.setSession(&session);
        int runs = 0;
        std::function<void()> finishBackup;
        // A backup is a pair of functions: one tells whether it is due, the other starts it and
        // receives a callback for its end. The callback is kept here and not called, which leaves
        // the backup running for as long as the test wants.
        r.controller.setBackup({[] { return true; },
                                [&](std::function<void()> finished) {
                                    ++runs;
                                    finishBackup = std::move(finished);
                                }});
        r.controller.quitFromCommand();
        QCOMPARE(runs, 1);
        QVERIFY(r.exits.isEmpty());

        // The operator asks again while the backup runs: the program ends now.
        QCOMPARE(r.controller.request(QuitSource::quitCommand), QuitVerdict::quitNow);
        QCOMPARE(r.exits, QList<int>{0});
        // The second request neither starts another backup nor waits for the first.
        QCOMPARE(runs, 1);
        // The backup's late reply ends nothing twice.
        finishBackup();
        QCOMPARE(r.exits, QList<int>{0});
    }

    void theProgramEndsWhenTheBackupHasEnded()
    {
        Recorded r;
        std::function<void()> finishBackup;
        r.controller.setBackup({[] { return true; }, [&](std::function<void()> f) { finishBackup = std::move(f); }});
        // The verdict comes back at once, while the exit waits for the callback and then happens
        // within that call.
        QCOMPARE(r.controller.request(QuitSource::terminateSignal), QuitVerdict::quitAfterBackup);
        QVERIFY(r.exits.isEmpty());
        finishBackup();
        QCOMPARE(r.exits, QList<int>{0});
    }

    // Every allowed ending writes the edits that wait for their autosave,
    // before the backup starts (so that it holds them) and before the exit; a
    // refused one writes nothing.
    void pendingEditsAreSavedOnEveryAllowedEnding_data()
    {
        QTest::addColumn<QuitSource>("source");
        QTest::addColumn<bool>("backupDue");
        QTest::addColumn<bool>("saves");
        using S = QuitSource;
        QTest::newRow("quit command") << S::quitCommand << false << true;
        QTest::newRow("quit command, backup due") << S::quitCommand << true << true;
        QTest::newRow("session manager") << S::sessionManager << false << true;
        QTest::newRow("logind shut-down") << S::systemShutdown << false << true;
        QTest::newRow("SIGTERM") << S::terminateSignal << false << true;
        QTest::newRow("SIGTERM, backup due") << S::terminateSignal << true << true;
        QTest::newRow("SIGINT") << S::interruptSignal << false << true;
        QTest::newRow("close button (refused)") << S::closeButton << false << false;
        QTest::newRow("Ctrl+Q (refused)") << S::quitShortcut << false << false;
    }

    void pendingEditsAreSavedOnEveryAllowedEnding()
    {
        QFETCH(QuitSource, source);
        QFETCH(bool, backupDue);
        QFETCH(bool, saves);
        Recorded r;
        // The hooks and the backup write into one list, so the comparison covers their order and
        // also catches a step that runs twice.
        QStringList order;
        r.controller.savePendingEdits = [&] { order << QStringLiteral("save"); };
        r.controller.onExit = [&](int) { order << QStringLiteral("exit"); };
        r.controller.setBackup({[backupDue] { return backupDue; },
                                [&](std::function<void()> finished) {
                                    order << QStringLiteral("backup");
                                    // Reports the end before the start function has even returned,
                                    // the tightest case for the order of backup and exit.
                                    finished();
                                }});
        // The quit command has an entry of its own, which also sets allowsQuit; the other sources
        // go straight to request.
        if (source == QuitSource::quitCommand)
            r.controller.quitFromCommand();
        else
            r.controller.request(source);
        // SIGTERM with a due backup gives save, backup, exit; without one it gives save, exit; a
        // refused source leaves the list empty.
        QStringList expected;
        if (saves)
            expected << QStringLiteral("save");
        if (saves && backupDue)
            expected << QStringLiteral("backup");
        if (saves)
            expected << QStringLiteral("exit");
        QCOMPARE(order, expected);
    }

    void noBackupWithoutASignedInAccount()
    {
        Recorded r;
        int runs = 0;
        // The due check answers false, so the start function must not be called and the exit
        // follows directly.
        r.controller.setBackup({[] { return false; }, [&](std::function<void()>) { ++runs; }});
        r.controller.quitFromCommand();
        QCOMPARE(runs, 0);
        QCOMPARE(r.exits, QList<int>{0});
    }
};

// No widgets are shown, so a QCoreApplication is enough; it still supplies the event loop for the
// lapsing session ending.
QTEST_GUILESS_MAIN(tst_QuitController)
#include "tst_QuitController.moc"
