#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace vesperon {

// One program per user: the first start holds a lock in the user's private
// runtime folder and listens on a socket beside it; a later start finds the
// lock held, asks the holder through that socket to bring its window
// forward, and ends having touched nothing else.
//
// The lock is the kernel's (flock) on a file that stays where it is: the
// kernel lets go of it when its holder ends, however it ends (SIGKILL
// included), so a killed program never blocks a start, and of two starts at
// the same moment exactly one takes it. Only a peer the kernel names as this
// user is spoken to, on either side of the socket. The lock file and socket
// are opened close-on-exec: the output host, which outlives the program,
// holds neither.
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
        // Another program of this user holds it and was asked to come forward.
        handedOver,
        // Another program holds it and could not be asked within the wait;
        // this process must not run beside it either.
        holderUnreachable,
        // No lock could be had (no runtime folder, an unusable lock file):
        // the program runs without the check.
        unguarded,
    };

    struct Options {
        // How long a later start waits for the holder's socket: a holder that
        // has just taken the lock listens a moment later, and one that is
        // ending has closed it and lets go of the lock once its files are
        // written (then the waiting start takes the lock itself).
        int holderWaitMs = 20000;
        // How long the holder's answer is waited for once the request is sent.
        int answerWaitMs = 5000;
        // A connection that has not sent its request by then is closed.
        int requestWaitMs = 5000;
    };

    // `folder`: the user's private folder for the lock and the socket; empty
    // when none could be had.
    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    SingleInstance(QString folder, Options options, QObject* parent = nullptr);
    // Lets go of the lock.
    ~SingleInstance() override;

    // Takes the lock or hands the start over to its holder. Blocks up to
    // holderWaitMs + answerWaitMs. Any one thread, once.
    Claim claim();
    // The holder only: listens for later starts (a socket left by a killed
    // holder is replaced). False, and said in the log, when it cannot; the
    // lock is kept all the same. Main thread.
    bool listen();
    // The program is ending: later starts find no socket and wait for the
    // lock, which is held until this object goes. Main thread.
    void stopListening();

    bool holdsLock() const { return m_lockFd >= 0; }
    bool isListening() const;
    QString lockPath() const;
    QString socketPath() const;
    // After handedOver: the holder's process id, as the kernel gave it.
    qint64 holderPid() const { return m_holderPid; }

signals:
    // A later start asked this program to bring its window forward. Main thread.
    void activationRequested();

private:
    enum class Ask { handedOver, notListening, foreign };
    Ask ask();
    void acceptConnections();
    void readRequest(QLocalSocket* socket);

    QString m_folder;
    Options m_options;
    int m_lockFd = -1;
    qint64 m_holderPid = 0;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace vesperon
