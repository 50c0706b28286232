#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <stop_token>

namespace vesperon {

// A helper program that works on untrusted input (a deck, a PDF), run as a
// child within bounds this program enforces: a process group of its own that
// ends as a whole; killed when the thread that started it dies with the
// program; an address-space limit for it and everything it starts; no
// network where asked and the system allows it; and its resident memory
// watched from here. The thread that starts it waits on it and looks at the
// caller's stop token, deadline and the memory watch at least every
// kPollMs, so a cancellation or a passed deadline is seen within that time,
// whatever the child is busy with. Its error output is read and capped; its
// standard output is handed over as it arrives or thrown away. Destroying it
// kills what is left of its group and reaps the child.
// Blocks the calling thread in start(), wait() and end(): any thread but the
// main one, and all calls from that one thread.
class ConfinedChild {
public:
    struct Bounds {
        // RLIMIT_AS of the child and of what it starts; 0 leaves it unbounded.
        qint64 addressSpaceBytes = 0;
        // The most resident memory the child may take before wait() answers
        // overMemory; 0 watches nothing. Read from /proc between two looks,
        // so a child can overshoot it briefly: the address-space limit is the
        // hard ceiling where one can be set.
        qint64 residentBytes = 0;
        // A network namespace of its own with nothing but a loopback that is
        // down, where the system allows one (see the .cpp).
        bool withoutNetwork = false;
        // Standard output is kept for takeOutput(); otherwise it goes nowhere.
        bool readsOutput = false;
    };

    enum class Event {
        output,         // standard output arrived: takeOutput()
        ended,          // the child ended and everything it wrote has been read
        stopRequested,  // the stop token asked to stop; the child still runs
        deadlinePassed, // the deadline passed; the child still runs
        overMemory,     // the child holds more than Bounds::residentBytes; it still runs
    };

    static constexpr int kPollMs = 100;
    // The most of the error output that is kept: the newest part, which says most.
    static constexpr qint64 kErrorOutputCap = 64 * 1024;

    ConfinedChild() = default;
    ~ConfinedChild();
    ConfinedChild(const ConfinedChild&) = delete;
    ConfinedChild& operator=(const ConfinedChild&) = delete;

    // Starts `program` with `arguments` (never through a shell) and standard
    // input from /dev/null. False when the system refused: errorString() says why.
    bool start(const QString& program, const QStringList& arguments, const QString& workingDirectory,
               const Bounds& bounds);
    QString errorString() const { return m_process.errorString(); }
    qint64 processId() const { return m_pid; }

    // Blocks until something happens that the caller must act on. Whatever
    // the child wrote is answered as output before it is answered as ended.
    Event wait(const QDeadlineTimer& deadline, const std::stop_token& stop);
    // The standard output read since the last call.
    QByteArray takeOutput();
    const QByteArray& errorOutput() const { return m_errorOutput; }

    // Ends the whole group: asks it to end (SIGTERM) and gives it `grace`,
    // then kills it (SIGKILL) and reaps the child. No grace kills at once.
    void end(std::chrono::milliseconds grace = {});

    // After wait() answered ended: whether a signal ended the child, and its status.
    bool endedBySignal() const { return m_process.exitStatus() == QProcess::CrashExit; }
    int exitCode() const { return m_process.exitCode(); }

private:
    void readChannels();
    bool holdsTooMuchMemory() const;

    QProcess m_process;
    Bounds m_bounds;
    qint64 m_pid = 0;
    QByteArray m_output;
    QByteArray m_errorOutput;
};

} // namespace vesperon
