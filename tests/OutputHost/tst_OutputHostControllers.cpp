// Two programs and the real vesperon-output, started by the first program's
// launcher: the host keeps the program that drives it against a second
// program, and against anything that says hello over and over; the second
// waits without killing, replacing or starting a host, and takes the host as
// it is once the first has gone. A program that fell silent gives way, and
// its quit leaves the host to the program that took it. A host whose slide
// never finishes drawing is replaced like a host that hung, and the slide
// reaches the next host cut, so it costs no second host.
#include "ControllerSocket.h"

#include <OutputHost/OutputHostClient.h>
#include <OutputHost/OutputHostLauncher.h>
#include <Platform/Processes/PeerProcess.h>
#include <SongKit/Model/Picture.h>

#include <Support/SongFixtures.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using namespace vesperon;
using namespace vesperon::OutputHostProtocol;
using vesperon::test::Controller;

class TestOutputHostControllers : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void anotherProgramNeverTakesALiveProgramsHost();
    void aProgramThatFellSilentGivesWayAndLeavesTheHostRunning();
    void aHostStuckDrawingIsReplaced();

private:
    QString socket() const { return m_dir->filePath(QStringLiteral("output-host")); }
    // A launcher of the real host at the test's socket.
    OutputHostLauncher::Options realHost() const
    {
        OutputHostLauncher::Options options;
        options.socketPath = socket();
        options.hostProgram = QStringLiteral(VESPERON_OUTPUT_PROGRAM);
        options.retryMs = 300;
        return options;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QList<qint64> m_hosts;
};

void TestOutputHostControllers::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The host finds its rendezvous where the launchers look for it.
    qputenv("VESPERON_OUTPUT_HOST_SOCKET", QFile::encodeName(socket()));
}

void TestOutputHostControllers::cleanup()
{
    // A host left running by a failed check goes with the test.
    for (const qint64 pid : std::exchange(m_hosts, {}))
        if (!PeerProcess::hasEnded(pid))
            PeerProcess::kill(pid);
    qunsetenv("VESPERON_OUTPUT_HOST_SOCKET");
}

void TestOutputHostControllers::anotherProgramNeverTakesALiveProgramsHost()
{
    auto firstClient = std::make_unique<OutputHostClient>();
    auto first = std::make_unique<OutputHostLauncher>(*firstClient, realHost());
    QSignalSpy firstConnected(first.get(), &OutputHostLauncher::hostConnected);
    QSignalSpy firstLost(first.get(), &OutputHostLauncher::hostLost);
    first->start();
    QTRY_COMPARE_WITH_TIMEOUT(firstConnected.size(), 1, 30000);
    const qint64 host = firstConnected.first().at(0).toLongLong();
    m_hosts.append(host);
    QCOMPARE(firstConnected.first().at(1).toBool(), true);

    // Anything of the user's that says hello over and over.
    for (int attempt = 0; attempt < 20; ++attempt) {
        Controller other(socket());
        other.send(HelloCommand{OutputHostProtocol::version, 7000 + attempt});
        const std::optional<RefusedEvent> refused = other.waitFor<RefusedEvent>();
        QVERIFY2(refused, qPrintable(QStringLiteral("attempt %1").arg(attempt)));
        QCOMPARE(refused->controllerPid, QCoreApplication::applicationPid());
    }

    // A second program.
    OutputHostClient secondClient;
    OutputHostLauncher second(secondClient, realHost());
    QSignalSpy refused(&second, &OutputHostLauncher::hostRefused);
    QSignalSpy secondConnected(&second, &OutputHostLauncher::hostConnected);
    QSignalSpy secondLost(&second, &OutputHostLauncher::hostLost);
    second.start();
    QTRY_COMPARE_WITH_TIMEOUT(refused.size(), 1, 10000);
    // Longer than the host lets a controller be silent, and many of the
    // second's attempts: the first pings all along and keeps the host.
    QTest::qWait(4000);
    QCOMPARE(secondConnected.size(), 0);
    QCOMPARE(secondLost.size(), 0);
    QCOMPARE(refused.size(), 1);
    QCOMPARE(second.startCount(), 0);
    QCOMPARE(second.killCount(), 0);
    QVERIFY(first->isConnected());
    QCOMPARE(first->hostPid(), host);
    QCOMPARE(firstConnected.size(), 1);
    QCOMPARE(firstLost.size(), 0);
    QCOMPARE(first->startCount(), 1);
    QCOMPARE(first->killCount(), 0);

    // The first program is killed: its host stays, the kernel closes its
    // connection, and the second takes the host at its next attempt.
    first.reset();
    firstClient.reset();
    QTRY_COMPARE_WITH_TIMEOUT(secondConnected.size(), 1, 10000);
    QCOMPARE(secondConnected.first().at(0).toLongLong(), host);
    QCOMPARE(secondConnected.first().at(1).toBool(), false);
    QCOMPARE(second.refusedBy(), qint64(0));
    QCOMPARE(second.startCount(), 0);
    QCOMPARE(second.killCount(), 0);
    second.quit();
    QTRY_VERIFY(PeerProcess::hasEnded(host));
    // The host was this process's child: its process object reaps it and goes.
    QTRY_VERIFY(!PeerProcess::exists(host));
    QTest::qWait(50);
}

void TestOutputHostControllers::aProgramThatFellSilentGivesWayAndLeavesTheHostRunning()
{
    // Says hello, and then nothing: a program whose main thread stopped.
    OutputHostLauncher::Options silent = realHost();
    silent.pingIntervalMs = 600000;
    silent.answerMs = 600000;
    OutputHostClient firstClient;
    OutputHostLauncher first(firstClient, silent);
    QSignalSpy firstConnected(&first, &OutputHostLauncher::hostConnected);
    QSignalSpy firstRefused(&first, &OutputHostLauncher::hostRefused);
    QSignalSpy firstLost(&first, &OutputHostLauncher::hostLost);
    first.start();
    QTRY_COMPARE_WITH_TIMEOUT(firstConnected.size(), 1, 30000);
    const qint64 host = firstConnected.first().at(0).toLongLong();
    m_hosts.append(host);

    OutputHostClient client;
    OutputHostLauncher second(client, realHost());
    QSignalSpy connected(&second, &OutputHostLauncher::hostConnected);
    second.start();
    // Taken once the first has been silent for as long as the host allows.
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 30000);
    QCOMPARE(connected.first().at(0).toLongLong(), host);

    // The first is told who took its place, once, and neither kills nor
    // replaces the host it started.
    QTRY_COMPARE(firstRefused.size(), 1);
    QCOMPARE(firstRefused.first().first().toLongLong(), QCoreApplication::applicationPid());
    QCOMPARE(firstLost.size(), 0);
    QCOMPARE(first.killCount(), 0);
    QCOMPARE(first.startCount(), 1);
    QVERIFY(!first.isConnected());

    // Its quit leaves the host to the program that drives it.
    first.quit();
    QTest::qWait(500);
    QVERIFY(!PeerProcess::hasEnded(host));
    QVERIFY(second.isConnected());
    QCOMPARE(second.hostPid(), host);
    QCOMPARE(second.startCount(), 0);
    QCOMPARE(second.killCount(), 0);
    second.quit();
    QTRY_VERIFY(PeerProcess::hasEnded(host));
    // The host was this process's child: its process object reaps it and goes.
    QTRY_VERIFY(!PeerProcess::exists(host));
    QTest::qWait(50);
}

void TestOutputHostControllers::aHostStuckDrawingIsReplaced()
{
    // A picture whose file never answers (a named pipe nobody writes to):
    // the host's drawing thread waits on it for good, its own thread runs on.
    const QString pipe = m_dir->filePath(QStringLiteral("stalled.png"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    OutputHostClient client;
    QStringList refusals;
    client.onPictureRefused = [&refusals](const QString& message) { refusals.append(message); };
    OutputHostLauncher::Options options = realHost();
    // Each picture answered once the audience window shows it.
    options.arguments = {QStringLiteral("--reports-presents")};
    OutputHostLauncher launcher(client, options);
    QSignalSpy connected(&launcher, &OutputHostLauncher::hostConnected);
    QSignalSpy lost(&launcher, &OutputHostLauncher::hostLost);
    QSignalSpy presented(&client, &OutputHostClient::presented);
    launcher.start();
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 30000);
    const qint64 stuck = connected.first().at(0).toLongLong();
    m_hosts.append(stuck);
    QTRY_VERIFY_WITH_TIMEOUT(!client.availableScreens().isEmpty(), 20000);

    OutputConfiguration audience;
    audience.displayID = client.availableScreens().first().id;
    client.configure(audience);
    OutputState state;
    state.slide = test::slideWith({SlideElement(std::make_shared<Picture>(
        QStringLiteral("P"), RVRect3D{0, 0, 0, 1920, 1080}, QUrl::fromLocalFile(pipe), MediaCue::Fit::fill, 1))});
    client.apply(state, false);

    // Silent once the slide has taken longer than a slow one may, then
    // killed and replaced as a host that stopped answering.
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, 90000);
    const qint64 replacement = connected.at(1).at(0).toLongLong();
    m_hosts.append(replacement);
    QVERIFY(replacement != stuck);
    QCOMPARE(connected.at(1).at(1).toBool(), true);
    QCOMPARE(launcher.killCount(), 1);
    QVERIFY2(lost.first().first().toString().contains(QStringLiteral("did not answer")),
             qPrintable(lost.first().first().toString()));
    QTRY_VERIFY(PeerProcess::hasEnded(stuck));

    // The replacement is given the slide cut, without the picture that cost
    // the first host its life, and draws it; the operator is told so.
    QCOMPARE(refusals, QStringList{OutputHostClient::slideCutMessage()});
    QCOMPARE(client.pictureRefusal(), OutputHostClient::slideCutMessage());
    QTRY_VERIFY_WITH_TIMEOUT(presented.contains(QVariantList{QVariant::fromValue(client.stateSerial())}), 60000);
    // Drawn, it answers on: nothing is left for it to stall on, and no third host comes.
    QSignalSpy ponged(&client, &OutputHostClient::ponged);
    const quint32 ping = client.ping();
    QTRY_VERIFY_WITH_TIMEOUT(ponged.contains(QVariantList{QVariant::fromValue(ping)}), 30000);
    QCOMPARE(connected.size(), 2);
    QCOMPARE(launcher.killCount(), 1);
    QCOMPARE(launcher.hostPid(), replacement);

    launcher.quit();
    QTRY_VERIFY(PeerProcess::hasEnded(replacement));
}

QTEST_MAIN(TestOutputHostControllers)
#include "tst_OutputHostControllers.moc"
