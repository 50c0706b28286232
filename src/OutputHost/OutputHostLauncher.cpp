#include "OutputHostLauncher.h"

#include "OutputHostClient.h"

#include <Platform/Desktop/RuntimeFolder.h>
#include <Platform/Log/FailureNotices.h>
#include <Platform/Processes/PeerProcess.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <utility>

namespace vesperon {

namespace {

// While a started host gets ready to listen, how often its socket is tried.
constexpr int kConnectRetryMs = 50;
constexpr int kKilledHostPollMs = 10;
constexpr int kKilledHostWaitMs = 2000;

} // namespace

OutputHostLauncher::OutputHostLauncher(OutputHostClient& client, QObject* parent)
    : OutputHostLauncher(client, Options(), parent)
{
}

OutputHostLauncher::OutputHostLauncher(OutputHostClient& client, Options options, QObject* parent)
    : QObject(parent), m_client(client), m_options(std::move(options))
{
    m_pingTimer.setInterval(m_options.pingIntervalMs);
    connect(&m_pingTimer, &QTimer::timeout, this, &OutputHostLauncher::checkAnswers);
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &OutputHostLauncher::tryConnect);
    connect(&m_client, &OutputHostClient::welcomed, this, [this] {
        if (!m_awaitingWelcome)
            return;
        m_awaitingWelcome = false;
        m_startedThisRound = false;
        // The other program has gone and this one drives the outputs: the
        // notice that it could not is no longer true.
        if (std::exchange(m_refusedBy, 0) != 0)
            FailureNotices::withdraw(FailureNotices::Kind::outputHostInUse);
        qCInfo(lcOutputHostClient) << "OutputHostLauncher: connected to the output host, process" << m_peerPid
                                   << (m_peerStartedHere ? "(started now)" : "(already running)");
        emit hostConnected(m_peerPid, m_peerStartedHere);
    });
    connect(&m_client, &OutputHostClient::ponged, this, [this](quint32 serial) {
        if (m_awaitedPing != 0 && serial >= m_awaitedPing)
            m_awaitedPing = 0;
    });
    connect(&m_client, &OutputHostClient::connectionLost, this,
            [this](const QString& reason, bool misbehaved) { replace(reason, misbehaved); });
    connect(&m_client, &OutputHostClient::refused, this, &OutputHostLauncher::giveWay);
}

OutputHostLauncher::~OutputHostLauncher()
{
    m_pingTimer.stop();
    m_retryTimer.stop();
    if (m_connecting)
        m_connecting->abort();
    if (m_process && m_process->state() != QProcess::NotRunning && m_process->processId() == m_peerPid) {
        // The host outlives this object by design (only quit() ends it);
        // destroying its QProcess would kill it. Reaped when it has gone.
        m_process->disconnect(this);
        QProcess* const process = m_process.release();
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return;
    }
    dropProcess();
}

QString OutputHostLauncher::defaultSocketPath()
{
    const QString overridden = qEnvironmentVariable("VESPERON_OUTPUT_HOST_SOCKET");
    if (!overridden.isEmpty())
        return overridden;
    // Never a path on an empty location: that named a folder at the root of the file system.
    const std::optional<QString> runtime = RuntimeFolder::path();
    return runtime ? *runtime + QStringLiteral("/vesperon/output-host") : QString();
}

QString OutputHostLauncher::defaultHostProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/vesperon-output");
}

bool OutputHostLauncher::isConnected() const
{
    return m_client.isAttached() && m_client.isWelcomed();
}

void OutputHostLauncher::start()
{
    if (m_running || m_quitting)
        return;
    if (m_options.socketPath.isEmpty()) {
        // No host could ever listen: said once, never retried.
        qCWarning(lcOutputHostClient) << "OutputHostLauncher: no socket path for the output host; not started";
        FailureNotices::report(FailureNotices::Kind::runtimeFolderMissing);
        return;
    }
    m_running = true;
    tryConnect();
}

void OutputHostLauncher::tryConnect()
{
    if (!m_running || m_quitting || m_connecting || m_client.isAttached())
        return;
    auto* socket = new QLocalSocket(this);
    m_connecting = socket;
    connect(socket, &QLocalSocket::connected, this, [this, socket] { connectionMade(socket); });
    connect(socket, &QLocalSocket::errorOccurred, this, [this, socket] { connectionFailed(socket); });
    socket->connectToServer(m_options.socketPath);
}

void OutputHostLauncher::connectionMade(QLocalSocket* socket)
{
    if (socket != m_connecting)
        return;
    m_connecting = nullptr;
    socket->disconnect(this);
    const std::optional<PeerProcess::Credentials> peer = PeerProcess::ofSocket(socket->socketDescriptor());
    if (!peer || peer->uid != PeerProcess::ownUserID()) {
        // The socket lies in this user's private folder: another user's
        // process there is nothing to show pictures through, nor to kill.
        socket->abort();
        socket->deleteLater();
        failStart(QStringLiteral("the host's socket is held by a process of another user"));
        return;
    }
    if (peer->pid == m_killedPid) {
        // The killed host's socket still took the connection: a process that
        // is ending keeps its files open until its last thread is gone.
        socket->abort();
        socket->deleteLater();
        QTimer::singleShot(kConnectRetryMs, this, &OutputHostLauncher::tryConnect);
        return;
    }
    m_killedPid = 0;
    ++m_connections;
    m_peerPid = peer->pid;
    m_peerStartedHere = m_process && m_process->processId() == peer->pid;
    if (m_peerStartedHere)
        m_processListened = true;
    socket->setParent(nullptr);
    m_awaitingWelcome = true;
    m_awaitedPing = 0;
    m_awaitedMs = 0;
    m_lastCheck.start();
    m_pingTimer.start();
    m_client.attach(std::unique_ptr<QLocalSocket>(socket));
}

void OutputHostLauncher::connectionFailed(QLocalSocket* socket)
{
    if (socket != m_connecting)
        return;
    m_connecting = nullptr;
    socket->disconnect(this);
    socket->abort();
    // Raised from inside the socket's own call.
    socket->deleteLater();
    if (!m_running || m_quitting)
        return;
    if (!m_startedThisRound) {
        startHostWhenDue();
        return;
    }
    if (!m_process)
        // It ended or failed to start; that was reported.
        return;
    if (m_startClock.elapsed() > m_options.startWaitMs) {
        failStart(QStringLiteral("%1 did not listen on %2 within %3 ms")
                      .arg(m_options.hostProgram, m_options.socketPath)
                      .arg(m_options.startWaitMs));
        return;
    }
    QTimer::singleShot(kConnectRetryMs, this, &OutputHostLauncher::tryConnect);
}

void OutputHostLauncher::startHostWhenDue()
{
    // Every way to a start passes here: a host that ends as soon as it
    // starts (it cannot listen, it crashes at once) is started again only
    // after the retry time, however its end was noticed. A retry already
    // waiting decides when.
    if (m_retryTimer.isActive())
        return;
    const qint64 sinceLastStart = m_lastStart.isValid() ? m_lastStart.elapsed() : qint64(m_options.retryMs);
    if (sinceLastStart < m_options.retryMs) {
        m_retryTimer.start(int(m_options.retryMs - sinceLastStart));
        return;
    }
    startHost();
}

void OutputHostLauncher::startHost()
{
    dropProcess();
    m_startedThisRound = true;
    m_processListened = false;
    m_lastStart.start();
    auto process = std::make_unique<QProcess>();
    QProcess* const started = process.get();
    process->setProgram(m_options.hostProgram);
    process->setArguments(m_options.arguments);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // The host probing OpenGL again would cost every start a fifth of a
    // second, and a replaced host's start is the time the projector is dark.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString forcing = QString::fromLatin1(SceneGraphBackend::overrideVariable);
    if (m_options.sceneGraph && !environment.contains(forcing)) {
        environment.insert(forcing, QString::fromLatin1(SceneGraphBackend::overrideValue(*m_options.sceneGraph)));
        process->setProcessEnvironment(environment);
    }
    process->setStandardInputFile(QProcess::nullDevice());
    // Its own session: the host keeps the projector lit when the program is
    // killed or its terminal closes, and the next program adopts it.
    process->setChildProcessModifier(PeerProcess::newSessionSetup());
    connect(started, &QProcess::errorOccurred, this, [this, started](QProcess::ProcessError error) {
        if (started == m_process.get() && error == QProcess::FailedToStart)
            failStart(QStringLiteral("could not start %1: %2").arg(m_options.hostProgram, started->errorString()));
    });
    connect(started, &QProcess::finished, this, [this, started](int exitCode, QProcess::ExitStatus) {
        // A host that ends after it was connected is replaced when its connection closes.
        if (started != m_process.get() || !m_startedThisRound || m_client.isAttached())
            return;
        failStart(QStringLiteral("%1 ended with code %2 before it listened").arg(m_options.hostProgram).arg(exitCode));
    });
    m_process = std::move(process);
    ++m_startCount;
    m_startClock.start();
    qCInfo(lcOutputHostClient) << "OutputHostLauncher: starting" << m_options.hostProgram;
    started->start();
    if (started == m_process.get())
        QTimer::singleShot(kConnectRetryMs, this, &OutputHostLauncher::tryConnect);
}

void OutputHostLauncher::failStart(const QString& reason)
{
    qCWarning(lcOutputHostClient) << "OutputHostLauncher:" << reason << "; trying again in" << m_options.retryMs
                                  << "ms";
    dropProcess();
    m_startedThisRound = false;
    FailureNotices::report(FailureNotices::Kind::outputHostUnavailable);
    emit startFailed(reason);
    if (m_running && !m_quitting)
        m_retryTimer.start(m_options.retryMs);
}

void OutputHostLauncher::checkAnswers()
{
    if (!m_client.isAttached()) {
        m_pingTimer.stop();
        return;
    }
    // A check long overdue means this thread stood still (a long operation,
    // a loaded machine): the host's answer may be waiting unread, so the host
    // is not blamed for the time this side did not run.
    const qint64 sinceLastCheck = std::min(m_lastCheck.restart(), 2 * qint64(m_options.pingIntervalMs));
    if (m_awaitingWelcome || m_awaitedPing != 0) {
        m_awaitedMs += sinceLastCheck;
        // The answer waits for the pictures the host has still to read.
        const qint64 answerWithinMs =
            m_options.answerMs + m_client.unreadPictureBytes() * m_options.pictureReadMsPerMiB / (1024 * 1024);
        if (m_awaitedMs < answerWithinMs)
            return;
        // A host slow just before this side stood still may have answered
        // during the stall: its answer is read before it is blamed.
        // (What it reads can end the connection, and a new one can be made at once.)
        const quint64 connection = m_connections;
        m_client.readWaiting();
        if (connection != m_connections || !m_client.isAttached() || (!m_awaitingWelcome && m_awaitedPing == 0))
            return;
        // A host that served another program a moment ago is that program's
        // to judge: this one only stops asking for a while.
        if (m_awaitingWelcome && m_refusedBy != 0) {
            giveWay(m_refusedBy);
            return;
        }
        // A host silent over its picture (one that stalls its drawing, a
        // crowded slide on a slow machine) would stall the next host too.
        if (!m_awaitingWelcome)
            m_client.noteHostFellSilent();
        replace(QStringLiteral("did not answer within %1 ms").arg(answerWithinMs), true);
        return;
    }
    m_awaitedPing = m_client.ping();
    m_awaitedMs = 0;
}

qint64 OutputHostLauncher::letGoOfConnection()
{
    m_pingTimer.stop();
    m_awaitedPing = 0;
    m_awaitingWelcome = false;
    const qint64 pid = m_peerPid;
    m_peerPid = 0;
    m_client.detach();
    return pid;
}

void OutputHostLauncher::replace(const QString& reason, bool kill)
{
    const qint64 pid = letGoOfConnection();
    if (m_quitting)
        return;
    // A socket path that leads back into this process (a test's own server)
    // is never a host to kill, nor one that served another program when this
    // one last heard of it.
    const bool killed = kill && pid != 0 && pid != QCoreApplication::applicationPid() && m_refusedBy == 0;
    if (killed) {
        qCWarning(lcOutputHostClient) << "OutputHostLauncher: the output host (process" << pid << ")" << reason
                                      << "; killed and replaced";
        PeerProcess::kill(pid);
        ++m_killCount;
    } else {
        qCWarning(lcOutputHostClient) << "OutputHostLauncher: the output host (process" << pid << ")" << reason
                                      << "; replaced";
    }
    // A host that closed this connection and lives on (it lets another
    // program drive it) is not killed with its process object.
    if (m_process && m_process->processId() == pid)
        dropProcess();
    m_startedThisRound = false;
    emit hostLost(reason);
    // At once: the picture is back as soon as a new host listens. A killed
    // host holds its socket and the rendezvous until it has ended: a new one
    // is started once it has, rather than the dying one connected to.
    if (killed) {
        m_killedPid = pid;
        m_killClock.start();
        startWhenKilledHostEnded();
    } else {
        tryConnect();
    }
}

void OutputHostLauncher::giveWay(qint64 controllerPid)
{
    const qint64 pid = letGoOfConnection();
    m_startedThisRound = false;
    if (m_quitting)
        return;
    if (m_refusedBy == 0) {
        qCWarning(lcOutputHostClient) << "OutputHostLauncher: the output host (process" << pid
                                      << ") is driven by another program (process" << controllerPid
                                      << "); asking again every" << m_options.retryMs << "ms";
        FailureNotices::report(FailureNotices::Kind::outputHostInUse);
        emit hostRefused(controllerPid);
    }
    m_refusedBy = controllerPid;
    // Not at once: while the other program lives, every hello is refused.
    if (m_running)
        m_retryTimer.start(m_options.retryMs);
}

void OutputHostLauncher::startWhenKilledHostEnded()
{
    if (!m_running || m_quitting || m_killedPid == 0)
        return;
    // A process killed in the middle of a disk wait ends only when the wait
    // does; past the bound the next host is started all the same (it then
    // finds the rendezvous held and is started again after the retry time).
    if (!PeerProcess::hasEnded(m_killedPid) && m_killClock.elapsed() < kKilledHostWaitMs) {
        QTimer::singleShot(kKilledHostPollMs, this, &OutputHostLauncher::startWhenKilledHostEnded);
        return;
    }
    startHostWhenDue();
}

void OutputHostLauncher::dropProcess()
{
    if (!m_process)
        return;
    QProcess* const process = m_process.release();
    const bool listened = std::exchange(m_processListened, false);
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // A host that listened serves whichever program drives it: only that
    // program's quit, or a watchdog that found it hung, ends it. One that
    // never listened serves no one.
    if (!listened)
        process->kill();
    // Reaped when it has gone, without waiting here.
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
}

void OutputHostLauncher::quit()
{
    if (m_quitting)
        return;
    m_quitting = true;
    m_running = false;
    m_pingTimer.stop();
    m_retryTimer.stop();
    if (m_connecting) {
        m_connecting->disconnect(this);
        m_connecting->abort();
        m_connecting->deleteLater();
        m_connecting = nullptr;
    }
    const QDeadlineTimer deadline(m_options.quitWaitMs);
    const qint64 pid = m_peerPid;
    if (m_client.isAttached()) {
        m_client.sendQuit();
        m_client.flush(int(deadline.remainingTime()));
        // The host closes its end as it exits.
        m_client.waitForDisconnected(int(deadline.remainingTime()));
    }
    m_client.detach();
    if (m_refusedBy != 0) {
        // The host serves another program, whose quit ends it: it heard this
        // one's only if it welcomed this one meanwhile.
        dropProcess();
        m_peerPid = 0;
        return;
    }
    if (m_process && m_process->state() != QProcess::NotRunning) {
        if (!m_process->waitForFinished(int(deadline.remainingTime()))) {
            qCWarning(lcOutputHostClient) << "OutputHostLauncher: the output host did not end; killed";
            m_process->kill();
            m_process->waitForFinished(m_options.quitWaitMs);
        }
        m_process.reset();
    } else if (pid != 0) {
        // A host adopted from an earlier run is not this process's child: watched by its id.
        while (!PeerProcess::hasEnded(pid) && !deadline.hasExpired())
            QThread::msleep(10);
        if (!PeerProcess::hasEnded(pid)) {
            qCWarning(lcOutputHostClient)
                << "OutputHostLauncher: the output host (process" << pid << ") did not end; killed";
            PeerProcess::kill(pid);
        }
    }
    m_peerPid = 0;
}

} // namespace vesperon

#include "moc_OutputHostLauncher.cpp"
