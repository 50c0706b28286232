#pragma once

#include <OutputKit/Outputs/SceneGraphBackend.h>

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

class QLocalSocket;
class QProcess;

namespace vesperon {

class OutputHostClient;

// Keeps the client connected to a live output host. At start it connects to
// the host's socket and adopts a host that answers (one that outlived a
// killed program and still shows its picture); otherwise it starts
// vesperon-output from beside the program's own executable (never through
// PATH), in a session of its own so that it outlives the program, and
// connects once the host listens. A host that cannot be started is reported
// once through the program's failure notices and tried again and again; the
// outputs wait, the control window never does.
//
// Watchdog: the host is pinged every pingIntervalMs; a host that has not
// answered a ping (or the greeting) within answerMs is killed and replaced,
// besides pictureReadMsPerMiB for each MiB of the pictures it has not been
// seen to read yet (a slide as large as a song file takes it seconds);
// a stall of the program's own thread counts as two intervals at most, since
// the answer may be there unread,
// and a host whose connection closes is replaced at once when it no longer
// listens (the client gives the new host the whole picture), and spoken to
// again when it does. Only a peer of this user is spoken to, and a host is
// killed by the process id the kernel gives for the connection, not by the
// one it names itself. Hosts are started at least retryMs apart, so a host
// that ends as soon as it starts is not started over and over. A host silent
// over a ping was silent over its picture: that picture's slides go cut to
// the hosts after it (OutputHostClient::noteHostFellSilent), so a slide that
// stalls drawing costs one host, not one every few seconds.
//
// A host that another program drives refuses this one (or lets another take
// this one's place once this one fell silent): that host is never killed nor
// replaced, and no other is started while it lives. The operator is told
// once, and the launcher asks again every retryMs, so that it takes the host
// as soon as the other program has gone.
//
// quit() ends the host with the program. Main thread.
class OutputHostLauncher : public QObject {
    Q_OBJECT

public:
    struct Options {
        QString socketPath = defaultSocketPath();
        QString hostProgram = defaultHostProgram();
        QStringList arguments;
        int pingIntervalMs = 500;
        int answerMs = 3000;
        // A host reads the slides of a picture at several MiB a second; a
        // loaded machine or a sanitised build at a fraction of that.
        int pictureReadMsPerMiB = 500;
        // A started host must listen within this long.
        int startWaitMs = 5000;
        // After a failed start, the next attempt; the least time between two
        // starts; how often a host that serves another program is asked again.
        int retryMs = 2000;
        int quitWaitMs = 2000;
        // The scene graph the host draws with, unless the environment forces
        // one: the program's own choice, made for the same display and driver.
        std::optional<SceneGraphBackend::Choice> sceneGraph = SceneGraphBackend::decided();
    };

    explicit OutputHostLauncher(OutputHostClient& client, QObject* parent = nullptr);
    OutputHostLauncher(OutputHostClient& client, Options options, QObject* parent = nullptr);
    // Leaves a host running (only quit() ends it) but stops the one this
    // launcher started that never listened.
    ~OutputHostLauncher() override;

    // VESPERON_OUTPUT_HOST_SOCKET, else vesperon/output-host in the user's
    // private runtime folder (RuntimeFolder); empty when there is none, and
    // then start() starts nothing and says so.
    static QString defaultSocketPath();
    // vesperon-output beside this program's executable.
    static QString defaultHostProgram();

    // Connects to a host, starting one when none answers. Returns at once.
    void start();
    // Asks the host to close its windows and end, waits up to quitWaitMs for
    // it to go, then kills it. Blocks for that long at most: called as the
    // program ends. Nothing is restarted afterwards.
    void quit();

    const Options& options() const { return m_options; }
    bool isRunning() const { return m_running; }
    // A host answered the greeting on the current connection.
    bool isConnected() const;
    // The connected host's process id (from the kernel); 0 without one.
    qint64 hostPid() const { return m_peerPid; }
    // Hosts this launcher started; hosts it killed as hung or broken.
    int startCount() const { return m_startCount; }
    int killCount() const { return m_killCount; }
    // The program that drives the host instead of this one (its process id); 0
    // unless the host refused this one since it last welcomed it.
    qint64 refusedBy() const { return m_refusedBy; }

signals:
    // A host welcomed the program; `started`: this launcher started it.
    void hostConnected(qint64 pid, bool started);
    // The connection to the host ended; a new one is on its way.
    void hostLost(const QString& reason);
    // A host could not be started; the launcher tries again after retryMs.
    void startFailed(const QString& reason);
    // Another program (controllerPid) drives the host: this one waits. Said
    // once until a host welcomes this program again.
    void hostRefused(qint64 controllerPid);

private:
    void tryConnect();
    void connectionMade(QLocalSocket* socket);
    void connectionFailed(QLocalSocket* socket);
    // Starts a host now, or once retryMs have passed since the last start.
    void startHostWhenDue();
    void startHost();
    void startWhenKilledHostEnded();
    void failStart(const QString& reason);
    void checkAnswers();
    // Stops watching the connection and drops it; the host's process id it had.
    qint64 letGoOfConnection();
    void replace(const QString& reason, bool kill);
    void giveWay(qint64 controllerPid);
    void dropProcess();

    OutputHostClient& m_client;
    Options m_options;
    bool m_running = false;
    bool m_quitting = false;
    QPointer<QLocalSocket> m_connecting;
    // The host this launcher started and is waiting for; kept while it runs.
    std::unique_ptr<QProcess> m_process;
    // m_process has listened: it serves programs, and is not killed for being forgotten.
    bool m_processListened = false;
    // Since the last host was started.
    QElapsedTimer m_lastStart;
    qint64 m_refusedBy = 0;
    // Since the started host was launched, while it does not listen yet.
    QElapsedTimer m_startClock;
    bool m_startedThisRound = false;
    qint64 m_peerPid = 0;
    // The host this launcher killed last, until one is connected again.
    qint64 m_killedPid = 0;
    QElapsedTimer m_killClock;
    bool m_peerStartedHere = false;
    int m_startCount = 0;
    int m_killCount = 0;

    QTimer m_pingTimer;
    QTimer m_retryTimer;
    // The unanswered greeting or ping, and how long it has waited as this
    // side counts: since the watchdog last looked, at most two intervals.
    quint32 m_awaitedPing = 0;
    bool m_awaitingWelcome = false;
    qint64 m_awaitedMs = 0;
    // Counts connections made, so a check knows whether its connection is still the one.
    quint64 m_connections = 0;
    QElapsedTimer m_lastCheck;
};

} // namespace vesperon
