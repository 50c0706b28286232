#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace vesperon {

// One program per set of stores: the first start holds a lock in the folder
// its stores are written to and listens on a socket in the user's private
// runtime folder; a later start finds the lock held, asks the holder through
// that socket to bring its window forward, and ends having touched nothing
// else.
//
// The lock lies beside the stores, not in the runtime folder: a start from
// the desktop and one without XDG_RUNTIME_DIR (su, cron, some autologins)
// choose different runtime folders, yet would write the same stores whole
// over each other. The holder writes into the lock file its process id, the
// socket it listens on and whether it is starting, listening or ending, so a
// later start finds it whatever its own environment says.
//
// The lock is the kernel's (flock) on a file that stays where it is: the
// kernel lets go of it when its holder ends, however it ends (SIGKILL
// included), so a killed program never blocks a start, and of two starts at
// the same moment exactly one takes it. A lock file that is a link, not a
// plain file, or another user's is refused, never worked around. Only a peer
// the kernel names as this user, and as the holder the lock file names, is
// spoken to; only such a peer is listened to. The lock file and socket are
// opened close-on-exec: the output host, which outlives the program, holds
// neither.
//
// claim() runs before the application object exists and uses no event loop;
// it blocks (bounded). listen(), stopListening() and the signal belong to the
// main thread.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        // This process holds the lock: it is the program.
        first,
        // The holder answered: it brings its window forward.
        handedOver,
        // The holder took the request (or could not take it) and gave no
        // answer within the wait, or never began to listen: it is frozen.
        notResponding,
        // The holder runs but cannot be spoken to: its socket is gone, is
        // another's, or it could not listen at all.
        unreachable,
        // The holder is quitting and had not ended within the wait.
        stillEnding,
        // The lock file is a link, not a plain file, or another user's.
        lockRefused,
        // No lock could be had (no folder, one that cannot be written): the
        // program runs without the check, and clears nothing at its start.
        unguarded,
    };

    struct Options {
        // How long a later start waits while the holder starts up (until it
        // listens) or quits (until it lets go of the lock).
        int holderWaitMs = 60000;
        // How long the holder's answer is waited for once the request is
        // sent; also how long its socket may be missing while it says it
        // listens.
        int answerWaitMs = 10000;
        // A connection that has not sent its request by then is closed.
        int requestWaitMs = 5000;
    };

    // `lockFolder`: the folder the stores are written to; empty when none
    // could be had.
    explicit SingleInstance(QString lockFolder, QObject* parent = nullptr);
    SingleInstance(QString lockFolder, Options options, QObject* parent = nullptr);
    // Lets go of the lock.
    ~SingleInstance() override;

    // Takes the lock or hands the start over to its holder. Blocks up to
    // holderWaitMs + answerWaitMs. Any one thread, once.
    Claim claim();
    // After a claim that neither took the lock nor handed over: why this
    // start ends, in Korean, for the operator.
    QString explanation() const { return m_explanation; }

    // The holder only: listens for later starts on a socket in
    // `socketFolder` (a socket left by a killed holder is replaced) and says
    // so in the lock file. Called once the event loop turns: a later start
    // that reaches the socket takes a missing answer for a frozen program.
    // False, and said in the log and the lock file, when it cannot (later
    // starts then end with a reason); the lock is kept all the same. Main
    // thread.
    bool listen(const QString& socketFolder);
    // The program is ending: later starts find it ending and wait for the
    // lock, which is held until this object goes; a request not yet answered
    // is dropped unanswered. Main thread.
    void stopListening();

    bool holdsLock() const { return m_lockFd >= 0; }
    bool isListening() const;
    QString lockPath() const;
    // Where the holder listens, once listen() was called.
    QString socketPath() const { return m_socketPath; }
    // The holder's process id, once a later start has sent it the request;
    // any thread.
    qint64 holderPid() const { return m_holderPid.load(); }

signals:
    // A later start asked this program to bring its window forward. Main thread.
    void activationRequested();

private:
    enum class Ask { handedOver, noAnswer, busy, gone, foreign };
    Ask ask(const QString& socketPath, qint64 pid);
    void record(const QByteArray& state);
    void acceptConnections();
    void readRequest(QLocalSocket* socket);

    QString m_folder;
    Options m_options;
    int m_lockFd = -1;
    std::atomic<qint64> m_holderPid{0};
    QString m_socketPath;
    QString m_explanation;
    bool m_ending = false;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace vesperon
