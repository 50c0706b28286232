// Whether another process still runs: a process that has ended but was not
// reaped yet (a zombie) still exists, yet has closed its files, so a killed
// output host's socket can no longer answer; a process that runs has not ended.
#include <Platform/Processes/PeerProcess.h>

#include <QCoreApplication>
#include <QTest>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

using namespace vesperon;

class tst_PeerProcess : public QObject {
    Q_OBJECT

private slots:
    void runningEndedAndReapedProcesses()
    {
        const qint64 own = QCoreApplication::applicationPid();
        QVERIFY(PeerProcess::exists(own));
        QVERIFY(!PeerProcess::hasEnded(own));

        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::pause();
            ::_exit(0);
        }
        QVERIFY(PeerProcess::exists(child));
        QVERIFY(!PeerProcess::hasEnded(child));

        QCOMPARE(::kill(child, SIGKILL), 0);
        // Not reaped yet: it exists, and it has ended.
        QTRY_VERIFY(PeerProcess::hasEnded(child));
        QVERIFY(PeerProcess::exists(child));

        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(!PeerProcess::exists(child));
        QVERIFY(PeerProcess::hasEnded(child));
    }

    void noProcessHasEnded()
    {
        QVERIFY(PeerProcess::hasEnded(0));
        QVERIFY(PeerProcess::hasEnded(-1));
        QVERIFY(!PeerProcess::exists(0));
    }
};

QTEST_GUILESS_MAIN(tst_PeerProcess)
#include "tst_PeerProcess.moc"
