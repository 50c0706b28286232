#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace vesperon {

// Writes files on a thread of its own, so that the thread that asks never
// waits on the disk: the bytes go to FileIO::writeAtomically (temporary file,
// fsync, rename) there, and each outcome comes back through the event loop.
//
// Guarantees:
// - Latest wins. A file asked for again before its write began is written
//   once, with the newest bytes; every request it absorbed is answered with
//   the outcome of that write. Writes of one file happen in the order asked.
// - Outcomes are delivered on the thread this object lives on (the main
//   thread), never inside the call that asked, and only while the request's
//   context object lives. A failure answers with the failed write's Korean
//   description; the old file is then left as it was.
// - Nothing asked is lost: the destructor writes whatever is still waiting
//   before it returns (outcomes are then no longer delivered).
//
// write(), remove(), flush() and isIdle() are called on the thread this
// object lives on. Only write() and remove() never block; flush() is for the
// program's end and for tests.
class BackgroundWriter : public QObject {
    Q_OBJECT

public:
    // None when the file was written (or removed); else why not, in Korean.
    using Outcome = std::optional<QString>;
    using Done = std::function<void(const Outcome&)>;

    explicit BackgroundWriter(QObject* parent = nullptr);
    ~BackgroundWriter() override;

    // The writer the program's stores share; lives on the application's
    // thread. What still waits when the application object is destroyed is
    // written then, waited for at most kEndingWaitMs.
    static BackgroundWriter& shared();
    static constexpr int kEndingWaitMs = 5000;

    // Replaces the file at `path` with `bytes`, atomically, on the writer's
    // thread; `done` (optional) is told the outcome while `context` lives.
    void write(const QString& path, QByteArray bytes, QObject* context = nullptr, Done done = {});
    // Removes the file at `path` after every write of it asked before; a write
    // of it still waiting is dropped (latest wins). A missing file is success.
    void remove(const QString& path, QObject* context = nullptr, Done done = {});
    // Runs other file work on the writer's thread, in turn with the writes:
    // after everything asked before it, before everything asked after it (a
    // write asked after a task is never merged into one waiting before it).
    // `task` must capture values only; an Error it throws is its outcome.
    void run(std::function<Outcome()> task, QObject* context = nullptr, Done done = {});

    // Waits until every request asked so far has run, at most `limitMs`
    // (negative: without limit), then delivers the outcomes that are in. True
    // when nothing was left. Blocks the calling thread.
    bool flush(int limitMs = -1);
    // Nothing waiting or being written.
    bool isIdle() const;

private:
    struct Request {
        QPointer<QObject> context;
        bool hasContext = false;
        Done done;
    };
    struct Job {
        enum class Kind { write, remove, task };
        Kind kind = Kind::write;
        QByteArray bytes;
        std::function<Outcome()> task;
        QList<Request> requests;
    };
    struct Finished {
        QList<Request> requests;
        Outcome outcome;
    };

    struct Entry {
        QString path;
        Job job;
    };

    void enqueue(const QString& path, Job job, QObject* context, Done done);
    void work();
    static Outcome perform(const QString& path, const Job& job);
    void deliver();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_drained;
    // What waits, oldest first: a file at most once after the last task.
    std::deque<Entry> m_queue;
    bool m_busy = false;
    bool m_stopping = false;
    QList<Finished> m_finished;
    bool m_deliveryPosted = false;
    std::thread m_thread;
};

} // namespace vesperon
