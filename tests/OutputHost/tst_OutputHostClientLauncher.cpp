// The launcher that keeps the program connected to an output host: it adopts
// a host that already listens, starts one that outlives the program, replaces
// a host that crashed or hung, reports a host that cannot start and keeps
// trying, and ends the host with the program. The hosts started here are this
// test program itself in a fake-host mode (see fakeHostMain), so that a hung
// or killed host is a real process.

#include <OutputHost/CommandAssembler.h>
#include <OutputHost/OutputHostClient.h>
#include <OutputHost/OutputHostLauncher.h>
#include <Platform/Log/FailureNotices.h>
#include <Platform/Processes/PeerProcess.h>
#include <Support/SongFixtures.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <functional>
#include <memory>
#include <thread>

#include <unistd.h>

using namespace vesperon;
using namespace vesperon::OutputHostProtocol;

namespace {

// A host in a process of its own: listens at the path, welcomes, answers
// pings, ends on Quit, and writes a line per command into <path>.log
// ("<pid> <command>", the picture with its crossfade flag), and the scene
// graph it was told to use into <path>.scene-graph. When <path>.hang exists
// it removes it and, at its first ping, hangs for good. While <path>.refuse
// exists, a hello is answered as a host driven by another program answers
// it: refused, naming the program that said hello first, and the connection
// closed. When <path>.crash exists it ends as soon as it has welcomed.
int fakeHostMain(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[2]);
    QLocalServer server;
    QLocalServer::removeServer(path);
    if (!server.listen(path))
        return 3;
    QFile log(path + QStringLiteral(".log"));
    if (!log.open(QIODevice::Append | QIODevice::Text))
        return 4;
    const bool hangs = QFile::remove(path + QStringLiteral(".hang"));
    QFile environment(path + QStringLiteral(".scene-graph"));
    if (!environment.open(QIODevice::WriteOnly))
        return 4;
    environment.write(qEnvironmentVariableIsSet(SceneGraphBackend::overrideVariable)
                          ? qgetenv(SceneGraphBackend::overrideVariable)
                          : QByteArrayLiteral("(unset)"));
    environment.close();
    qint64 firstController = 0;
    QObject::connect(&server, &QLocalServer::newConnection, &app, [&] {
        QLocalSocket* peer = server.nextPendingConnection();
        auto reader = std::make_shared<FrameReader>(maxCommandFrame);
        auto commands = std::make_shared<CommandAssembler>();
        QObject::connect(peer, &QLocalSocket::readyRead, peer, [&, peer, reader, commands] {
            reader->append(peer->readAll());
            while (const std::optional<QByteArray> frame = reader->next()) {
                const std::optional<Command> taken = commands->take(*frame);
                if (!taken)
                    continue;
                const Command& command = *taken;
                QByteArray line = QByteArray::number(QCoreApplication::applicationPid()) + ' ' + name(command);
                if (const auto* apply = std::get_if<ApplyCommand>(&command))
                    line += apply->animated ? " animated" : " still";
                log.write(line + '\n');
                log.flush();
                if (const auto* hello = std::get_if<HelloCommand>(&command)) {
                    if (firstController == 0)
                        firstController = hello->controllerPid;
                    if (QFile::exists(path + QStringLiteral(".refuse"))) {
                        // What the refused program sent after its hello is never read.
                        QObject::disconnect(peer, &QLocalSocket::readyRead, nullptr, nullptr);
                        peer->write(encode(RefusedEvent{firstController}));
                        peer->disconnectFromServer();
                        return;
                    }
                    peer->write(encode(WelcomeEvent{version, QCoreApplication::applicationPid(), false}));
                    if (QFile::exists(path + QStringLiteral(".crash"))) {
                        peer->flush();
                        ::_exit(5);
                    }
                } else if (const auto* ping = std::get_if<PingCommand>(&command)) {
                    if (hangs)
                        for (;;)
                            QThread::sleep(1);
                    peer->write(encode(PongEvent{ping->serial}));
                } else if (std::holds_alternative<QuitCommand>(command)) {
                    peer->flush();
                    QCoreApplication::exit(0);
                }
            }
        });
    });
    return app.exec();
}

QStringList logLines(const QString& path)
{
    QFile log(path + QStringLiteral(".log"));
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

int countOf(const QStringList& lines, const QString& line)
{
    return int(lines.count(line));
}

bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

qint64 sessionOf(qint64 pid)
{
    return qint64(::getsid(pid_t(pid)));
}

} // namespace

// A host in the test's own process: welcomes and answers every ping, unless
// `answer` takes the pong over (it answers true when it did).
struct InProcessHost {
    QLocalServer server;
    int pings = 0;
    int pictures = 0;
    std::function<bool(int ping, QLocalSocket* peer, const QByteArray& pong)> answer;

    bool listen(const QString& path)
    {
        QObject::connect(&server, &QLocalServer::newConnection, &server, [this] {
            QLocalSocket* peer = server.nextPendingConnection();
            auto reader = std::make_shared<FrameReader>(maxCommandFrame);
            auto commands = std::make_shared<CommandAssembler>();
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [this, peer, reader, commands] {
                reader->append(peer->readAll());
                while (const std::optional<QByteArray> frame = reader->next()) {
                    const std::optional<Command> taken = commands->take(*frame);
                    if (!taken)
                        continue;
                    const Command& command = *taken;
                    if (std::holds_alternative<ApplyCommand>(command))
                        ++pictures;
                    if (std::holds_alternative<HelloCommand>(command))
                        peer->write(encode(WelcomeEvent{version, 777, true}));
                    const auto* ping = std::get_if<PingCommand>(&command);
                    if (!ping)
                        continue;
                    const QByteArray pong = encode(PongEvent{ping->serial});
                    ++pings;
                    if (!answer || !answer(pings, peer, pong))
                        peer->write(pong);
                }
            });
        });
        return server.listen(path);
    }
};

class tst_OutputHostClientLauncher : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_paths = 0;
    QList<qint64> m_started;

    OutputHostLauncher::Options fakeHostOptions(const QString& path)
    {
        OutputHostLauncher::Options options;
        options.socketPath = path;
        options.hostProgram = QCoreApplication::applicationFilePath();
        options.arguments = {QStringLiteral("--fake-host"), path};
        options.pingIntervalMs = 100;
        options.answerMs = 800;
        options.retryMs = 200;
        return options;
    }
    // For a host that listens already (in this process): nothing is ever started.
    OutputHostLauncher::Options adoptingOptions(const QString& path)
    {
        OutputHostLauncher::Options options = fakeHostOptions(path);
        options.hostProgram = m_dir.filePath(QStringLiteral("no-such-program"));
        return options;
    }
    QString nextPath() { return m_dir.filePath(QStringLiteral("h%1").arg(++m_paths)); }
    // A launcher adopts the host in this process and six pings pass: the
    // host is never taken for hung, whatever its answers did meanwhile.
    void keepsHostThroughSixPings(InProcessHost& host, const QString& path)
    {
        QVERIFY(host.listen(path));
        OutputHostClient client;
        OutputHostLauncher launcher(client, adoptingOptions(path));
        QSignalSpy connected(&launcher, &OutputHostLauncher::hostConnected);
        QSignalSpy lost(&launcher, &OutputHostLauncher::hostLost);
        launcher.start();
        QTRY_COMPARE(connected.size(), 1);
        QTRY_VERIFY(host.pings >= 6);
        QCOMPARE(lost.size(), 0);
        QCOMPARE(connected.size(), 1);
        QCOMPARE(launcher.killCount(), 0);
        QVERIFY(launcher.isConnected());
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void cleanupTestCase()
    {
        // Hosts outlive their launcher by design; none outlives the test.
        for (const qint64 pid : m_started)
            PeerProcess::kill(pid);
    }

    void defaultsFollowTheEnvironment()
    {
        qputenv("VESPERON_OUTPUT_HOST_SOCKET", "/tmp/elsewhere/host");
        QCOMPARE(OutputHostLauncher::defaultSocketPath(), QStringLiteral("/tmp/elsewhere/host"));
        qunsetenv("VESPERON_OUTPUT_HOST_SOCKET");
        QVERIFY(OutputHostLauncher::defaultSocketPath().endsWith(QStringLiteral("/vesperon/output-host")));
        QCOMPARE(OutputHostLauncher::defaultHostProgram(),
                 QCoreApplication::applicationDirPath() + QStringLiteral("/vesperon-output"));
    }

    void adoptsAHostThatAlreadyListens()
    {
        const QString path = nextPath();
        InProcessHost host;
        QVERIFY(host.listen(path));
        OutputHostClient client;
        OutputHostLauncher launcher(client, adoptingOptions(path));
        QSignalSpy connected(&launcher, &OutputHostLauncher::hostConnected);
        QSignalSpy failed(&launcher, &OutputHostLauncher::startFailed);
        launcher.start();
        QTRY_COMPARE(connected.size(), 1);
        // The kernel's word for who listens, not the host's own.
        QCOMPARE(connected.first().at(0).toLongLong(), QCoreApplication::applicationPid());
        QCOMPARE(connected.first().at(1).toBool(), false);
        QCOMPARE(launcher.startCount(), 0);
        QVERIFY(launcher.isConnected());
        // The watchdog pings, the host answers, nothing is replaced.
        QTest::qWait(500);
        QVERIFY(host.pings >= 2);
        QCOMPARE(launcher.killCount(), 0);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(launcher.startCount(), 0);
    }

    void ownStallIsNotBlamedOnTheHost()
    {
        // The host lives in this process: when it takes its third ping, the
        // whole program stands still for twice the answer time, and the pong
        // goes out only once the program runs again, after the watchdog's
        // overdue check. The host answered as soon as the program could hear it.
        const QString path = nextPath();
        InProcessHost host;
        host.answer = [](int ping, QLocalSocket* peer, const QByteArray& pong) {
            if (ping != 3)
                return false;
            QThread::msleep(1600);
            QTimer::singleShot(50, peer, [peer, pong] { peer->write(pong); });
            return true;
        };
        keepsHostThroughSixPings(host, path);
    }

    void aSlowAnswerHeardOnlyAfterAStallIsNotBlamedOnTheHost()
    {
        // The host is slow with its third ping and answers during a stall of
        // the program, which began when the watchdog's next check was already
        // due (the host lives in this process; its answer is written by a
        // thread of its own while this thread sleeps). On waking, the overdue
        // check runs before the socket's notice: counted with the stall, the
        // wait reaches the limit while the answer lies unread. It is read
        // before the host is blamed.
        const QString path = nextPath();
        InProcessHost host;
        QSemaphore stallBegan;
        std::thread answering;
        ssize_t written = 0;
        // A test that fails early leaves no thread waiting.
        const auto ending = qScopeGuard([&] {
            if (!answering.joinable())
                return;
            stallBegan.release();
            answering.join();
        });
        host.answer = [&](int ping, QLocalSocket* peer, const QByteArray& pong) {
            if (ping != 3)
                return false;
            QTimer::singleShot(750, peer, [&, peer, pong] {
                peer->flush();
                answering = std::thread([&stallBegan, &written, descriptor = int(peer->socketDescriptor()), pong] {
                    stallBegan.acquire();
                    written = ::write(descriptor, pong.constData(), size_t(pong.size()));
                });
                // Queued first, the stall runs before the check that falls due meanwhile.
                QMetaObject::invokeMethod(
                    peer,
                    [&stallBegan] {
                        stallBegan.release();
                        QThread::msleep(600);
                    },
                    Qt::QueuedConnection);
                QThread::msleep(150);
            });
            return true;
        };
        keepsHostThroughSixPings(host, path);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(answering.joinable());
        answering.join();
        QCOMPARE(written, ssize_t(encode(PongEvent{0}).size()));
    }

    // A host answers a ping once it has read the pictures sent before it: a
    // slide as large as a song file takes it seconds. It is given that time
    // for the picture's bytes, and kept, not taken for hung.
    void aHostReadingALargePictureIsNotTakenForHung()
    {
        const QString path = nextPath();
        InProcessHost host;
        bool answeredLate = false;
        host.answer = [&host, &answeredLate](int, QLocalSocket* peer, const QByteArray& pong) {
            if (host.pictures == 0 || answeredLate)
                return false;
            answeredLate = true;
            // Far beyond answerMs, well within the time given for the picture.
            QTimer::singleShot(2000, peer, [peer, pong] { peer->write(pong); });
            return true;
        };
        QVERIFY(host.listen(path));
        OutputHostClient client;
        OutputHostLauncher::Options options = adoptingOptions(path);
        options.answerMs = 300;
        OutputHostLauncher launcher(client, options);
        QSignalSpy connected(&launcher, &OutputHostLauncher::hostConnected);
        QSignalSpy lost(&launcher, &OutputHostLauncher::hostLost);
        launcher.start();
        QTRY_COMPARE(connected.size(), 1);

        OutputState crowded;
        crowded.slide = test::crowdedSlide(60000);
        // The operator's own picture, in place of the one the host kept.
        client.operatorTakesOver();
        client.apply(crowded, true);
        QVERIFY(client.unreadPictureBytes() > 8 * 1024 * 1024);
        QTRY_VERIFY_WITH_TIMEOUT(answeredLate, 60000);
        const int answered = host.pings;
        QTRY_VERIFY_WITH_TIMEOUT(host.pings >= answered + 3, 60000);
        QCOMPARE(lost.size(), 0);
        QCOMPARE(connected.size(), 1);
        QVERIFY(launcher.isConnected());
        // Answered, the picture no longer counts.
        QCOMPARE(client.unreadPictureBytes(), qint64(0));
    }

    void startsAHostInASessionOfItsOwnAndEndsItWithTheProgram()
    {
        const QString path = nextPath();
        OutputHostClient client;
        OutputHostLauncher launcher(client, fakeHostOptions(path));
        QSignalSpy connected(&launcher, &OutputHostLauncher::hostConnected);
        client.apply(OutputState(), true);
        launcher.start();
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 10000);
        const qint64 pid = connected.first().at(0).toLongLong();
        m_started.append(pid);
        QCOMPARE(connected.first().at(1).toBool(), true);
        QCOMPARE(launcher.startCount(), 1);
        QVERIFY(pid != QCoreApplication::applicationPid());
        QCOMPARE(sessionOf(pid), pid);
        QVERIFY(sessionOf(pid) != sessionOf(QCoreApplication::applicationPid()));
        QTRY_VERIFY(logLines(path).contains(QStringLiteral("%1 apply still").arg(pid)));

        QElapsedTimer clock;
        clock.start();
        launcher.quit();
        QVERIFY(clock.elapsed() < 2000);
        QVERIFY(!PeerProcess::exists(pid));
        QVERIFY(logLines(path).contains(QStringLiteral("%1 quit").arg(pid)));
        // Nothing is started again after the quit.
        QTest::qWait(300);
        QCOMPARE(launcher.startCount(), 1);
    }

    // The host draws with the program's choice of scene graph instead of
    // probing OpenGL again; an operator's forcing in the environment wins.
    void theHostTakesTheProgramsSceneGraph_data()
    {
        QTest::addColumn<int>("programChoice"); // -1: none made
        QTest::addColumn<QByteArray>("forced");
        QTest::addColumn<QByteArray>("hostSees");
        const int software = int(SceneGraphBackend::Choice::software);
        const int openGL = int(SceneGraphBackend::Choice::openGL);
        QTest::newRow("software") << software << QByteArray() << QByteArrayLiteral("software");
        QTest::newRow("OpenGL") << openGL << QByteArray() << QByteArrayLiteral("opengl");
        QTest::newRow("none made") << -1 << QByteArray() << QByteArrayLiteral("(unset)");
        QTest::newRow("the operator's forcing wins")
            << software << QByteArrayLiteral("opengl") << QByteArrayLiteral("opengl");
    }
    void theHostTakesTheProgramsSceneGraph()
    {
        QFETCH(int, programChoice);
        QFETCH(QByteArray, forced);
        QFETCH(QByteArray, hostSees);
        if (forced.isEmpty())
            qunsetenv(SceneGraphBackend::overrideVariable);
        else
            qputenv(SceneGraphBackend::overrideVariable, forced);
        const auto unforce = qScopeGuard([] { qunsetenv(SceneGraphBackend::overrideVariable); });
        const QString path = nextPath();
        OutputHostLauncher::Options options = fakeHostOptions(path);
        options.sceneGraph = programChoice < 0 ? std::nullopt : std::optional(SceneGraphBackend::Choice(programChoice));
        OutputHostClient client;
        OutputHostLauncher launcher(client, options);
        QSignalSpy connected(&launcher, &OutputHostLauncher::hostConnected);
        launcher.start();
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 10000);
        m_started.append(connected.first().at(0).toLongLong());
        QFile seen(path + QStringLiteral(".scene-graph"));
        QVERIFY(seen.open(QIODevice::ReadOnly));
        QCOMPARE(seen.readAll(), hostSees);
        launcher.quit();
    }

    void replacesACrashedHostAtOnceWithThePicture()
    {
        const QString path = nextPath();
        OutputHostClient client;
        OutputHostLauncher launcher(client, fakeHostOptions(path));
        QSignalSpy connected(&launcher, &OutputHostLauncher::hostConnected);
        launcher.start();
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 10000);
        const qint64 first = connected.first().at(0).toLongLong();
        m_started.append(first);
        OutputConfiguration configuration;
        configuration.displayID = 1;
        client.configure(configuration);
        client.apply(OutputState(), true);
        QTRY_VERIFY(logLines(path).contains(QStringLiteral("%1 apply animated").arg(first)));

        ::kill(pid_t(first), SIGKILL);
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, 10000);
        const qint64 second = connected.last().at(0).toLongLong();
        m_started.append(second);
        QVERIFY(second != first);
        QCOMPARE(launcher.killCount(), 0);
        QTRY_VERIFY(logLines(path).contains(QStringLiteral("%1 apply still").arg(second)));
        QVERIFY(logLines(path).contains(QStringLiteral("%1 configure").arg(second)));
        launcher.quit();
        QVERIFY(!PeerProcess::exists(second));
    }

    void killsAndReplacesAHungHost()
    {
        const QString path = nextPath();
        QFile hang(path + QStringLiteral(".hang"));
        QVERIFY(hang.open(QIODevice::WriteOnly));
        hang.close();
        OutputHostClient client;
        OutputHostLauncher launcher(client, fakeHostOptions(path));
        QSignalSpy connected(&launcher, &OutputHostLauncher::hostConnected);
        QSignalSpy lost(&launcher, &OutputHostLauncher::hostLost);
        client.apply(OutputState(), true);
        launcher.start();
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 10000);
        const qint64 hung = connected.first().at(0).toLongLong();
        m_started.append(hung);
        QElapsedTimer clock;
        clock.start();
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, 10000);
        const qint64 replacement = connected.last().at(0).toLongLong();
        m_started.append(replacement);
        QCOMPARE(launcher.killCount(), 1);
        QCOMPARE(lost.size(), 1);
        QVERIFY(replacement != hung);
        // Killed: gone as soon as it is reaped.
        QTRY_VERIFY(!PeerProcess::exists(hung));
        QTRY_VERIFY(logLines(path).contains(QStringLiteral("%1 apply still").arg(replacement)));
        launcher.quit();
    }

    void reportsAHostThatCannotStartAndKeepsTrying()
    {
        const QString path = nextPath();
        OutputHostClient client;
        OutputHostLauncher::Options options = fakeHostOptions(path);
        options.hostProgram = m_dir.filePath(QStringLiteral("no-such-program"));
        OutputHostLauncher launcher(client, options);
        QSignalSpy failed(&launcher, &OutputHostLauncher::startFailed);
        QSignalSpy announced(&FailureNotices::instance(), &FailureNotices::announcedText);
        QElapsedTimer clock;
        clock.start();
        launcher.start();
        // It returns at once; the attempts run from the event loop.
        QVERIFY(clock.elapsed() < 500);
        QTRY_VERIFY(failed.size() >= 2);
        QVERIFY(launcher.startCount() >= 2);
        QTRY_COMPARE(announced.size(), 1);
        QCOMPARE(announced.first().first().toString(),
                 FailureNotices::text(FailureNotices::Kind::outputHostUnavailable));
        QVERIFY(
            FailureNotices::text(FailureNotices::Kind::outputHostUnavailable).contains(QStringLiteral("다시 시도")));

        // Once a host can be had, the launcher takes it.
        QSignalSpy connected(&launcher, &OutputHostLauncher::hostConnected);
        QLocalServer server;
        QVERIFY(server.listen(path));
        connect(&server, &QLocalServer::newConnection, this, [&server] {
            QLocalSocket* peer = server.nextPendingConnection();
            peer->write(encode(WelcomeEvent{version, 5, false}));
        });
        QSignalSpy lost(&launcher, &OutputHostLauncher::hostLost);
        QTRY_COMPARE(connected.size(), 1);
        QCOMPARE(lost.size(), 0);
    }

    // A host that ends as soon as it starts is started again only after the
    // retry time, however its end was noticed: before it listened (the
    // process ended), or after it welcomed (the connection closed).
    void aHostThatEndsAtOnceIsStartedOncePerRetry_data()
    {
        QTest::addColumn<bool>("welcomesFirst");
        QTest::newRow("ends before it listens") << false;
        QTest::newRow("ends as soon as it has welcomed") << true;
    }
    void aHostThatEndsAtOnceIsStartedOncePerRetry()
    {
        QFETCH(bool, welcomesFirst);
        const QString path = nextPath();
        OutputHostLauncher::Options options = fakeHostOptions(path);
        options.retryMs = 400;
        if (welcomesFirst)
            QVERIFY(touch(path + QStringLiteral(".crash")));
        else
            options.arguments = {QStringLiteral("--ends-at-once")};
        OutputHostClient client;
        OutputHostLauncher launcher(client, options);
        QSignalSpy connected(&launcher, &OutputHostLauncher::hostConnected);
        QElapsedTimer clock;
        clock.start();
        launcher.start();
        // Starts at least retryMs apart: within any time, at most one more
        // than that time holds retry times, however fast the machine.
        const auto startsWithinTheirTime = [&] {
            const int starts = launcher.startCount();
            const qint64 elapsed = clock.elapsed();
            return starts <= elapsed / options.retryMs + 1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(launcher.startCount() >= 3, 20000);
        QVERIFY2(startsWithinTheirTime(), qPrintable(QString::number(launcher.startCount())));
        QTest::qWait(1000);
        QVERIFY2(startsWithinTheirTime(), qPrintable(QString::number(launcher.startCount())));
        QCOMPARE(launcher.killCount(), 0);
        if (welcomesFirst)
            QVERIFY(connected.size() >= 2);
        else
            QCOMPARE(connected.size(), 0);
        launcher.quit();
    }

    // Another program drives the host: this one is refused, says so once,
    // never kills, replaces or starts a host meanwhile, asks again only every
    // retry time, and takes the host once the other program has gone.
    void aHostThatServesAnotherProgramIsWaitedFor()
    {
        const QString path = nextPath();
        OutputHostClient firstClient;
        OutputHostLauncher first(firstClient, fakeHostOptions(path));
        QSignalSpy firstConnected(&first, &OutputHostLauncher::hostConnected);
        QSignalSpy firstLost(&first, &OutputHostLauncher::hostLost);
        first.start();
        QTRY_COMPARE_WITH_TIMEOUT(firstConnected.size(), 1, 10000);
        const qint64 host = firstConnected.first().at(0).toLongLong();
        m_started.append(host);
        // The host now turns every newcomer away, as one whose program still pings does.
        QVERIFY(touch(path + QStringLiteral(".refuse")));

        OutputHostClient client;
        OutputHostLauncher::Options options = fakeHostOptions(path);
        options.retryMs = 300;
        OutputHostLauncher launcher(client, options);
        QSignalSpy refused(&launcher, &OutputHostLauncher::hostRefused);
        QSignalSpy connected(&launcher, &OutputHostLauncher::hostConnected);
        QSignalSpy lost(&launcher, &OutputHostLauncher::hostLost);
        QSignalSpy failed(&launcher, &OutputHostLauncher::startFailed);
        const QString hello = QStringLiteral("%1 hello").arg(host);
        QElapsedTimer clock;
        clock.start();
        launcher.start();
        QTRY_COMPARE(refused.size(), 1);
        QCOMPARE(refused.first().first().toLongLong(), QCoreApplication::applicationPid());
        QCOMPARE(launcher.refusedBy(), QCoreApplication::applicationPid());
        // It asks again, once a retry time, not in a loop.
        QTRY_VERIFY_WITH_TIMEOUT(countOf(logLines(path), hello) >= 1 + 4, 20000);
        const int asked = countOf(logLines(path), hello) - 1;
        QVERIFY2(asked <= clock.elapsed() / options.retryMs + 1, qPrintable(QString::number(asked)));
        QCOMPARE(refused.size(), 1);
        QCOMPARE(launcher.startCount(), 0);
        QCOMPARE(launcher.killCount(), 0);
        QCOMPARE(lost.size(), 0);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(connected.size(), 0);
        QVERIFY(!launcher.isConnected());
        QVERIFY(PeerProcess::exists(host));
        // Told once, in the operator's words.
        const QString notice = FailureNotices::text(FailureNotices::Kind::outputHostInUse);
        QVERIFY(notice.contains(QStringLiteral("다른 Vesperon")));
        QTRY_COMPARE(FailureNotices::instance().announced().count(notice), qsizetype(1));

        // The program that drives the host is untouched.
        QVERIFY(first.isConnected());
        QCOMPARE(firstConnected.size(), 1);
        QCOMPARE(firstLost.size(), 0);
        QCOMPARE(first.killCount(), 0);
        QCOMPARE(first.startCount(), 1);

        // The other program has gone: the host is taken as it is, and the
        // notice that this program could not drive it is withdrawn.
        QSignalSpy withdrawn(&FailureNotices::instance(), &FailureNotices::withdrawnText);
        QVERIFY(QFile::remove(path + QStringLiteral(".refuse")));
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 10000);
        QCOMPARE(connected.first().at(0).toLongLong(), host);
        QCOMPARE(connected.first().at(1).toBool(), false);
        QCOMPARE(launcher.refusedBy(), qint64(0));
        QCOMPARE(launcher.startCount(), 0);
        QCOMPARE(launcher.killCount(), 0);
        QTRY_COMPARE(withdrawn.size(), 1);
        QCOMPARE(withdrawn.first().first().toString(), notice);
        QCOMPARE(FailureNotices::instance().announced().count(notice), qsizetype(0));
        first.quit();
    }

    // A program that is refused and quits leaves the host to the program that drives it.
    void quittingWhileRefusedLeavesTheHostRunning()
    {
        const QString path = nextPath();
        OutputHostClient firstClient;
        OutputHostLauncher first(firstClient, fakeHostOptions(path));
        QSignalSpy firstConnected(&first, &OutputHostLauncher::hostConnected);
        first.start();
        QTRY_COMPARE_WITH_TIMEOUT(firstConnected.size(), 1, 10000);
        const qint64 host = firstConnected.first().at(0).toLongLong();
        m_started.append(host);
        QVERIFY(touch(path + QStringLiteral(".refuse")));

        OutputHostClient client;
        OutputHostLauncher launcher(client, fakeHostOptions(path));
        QSignalSpy refused(&launcher, &OutputHostLauncher::hostRefused);
        launcher.start();
        QTRY_COMPARE(refused.size(), 1);
        launcher.quit();
        QTest::qWait(300);
        QVERIFY(PeerProcess::exists(host));
        QVERIFY(first.isConnected());
        QVERIFY(!logLines(path).contains(QStringLiteral("%1 quit").arg(host)));
        QCOMPARE(launcher.startCount(), 0);
        first.quit();
        QVERIFY(!PeerProcess::exists(host));
    }
};

int main(int argc, char* argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], "--fake-host") == 0)
        return fakeHostMain(argc, argv);
    // As vesperon-output ends when another host holds the rendezvous.
    if (argc >= 2 && qstrcmp(argv[1], "--ends-at-once") == 0)
        return 3;
    QCoreApplication app(argc, argv);
    tst_OutputHostClientLauncher test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_OutputHostClientLauncher.moc"
