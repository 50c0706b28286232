/*
 * Queues file writes, removals and other tasks and performs them one at a time on a thread the
 * constructor starts. A request goes through enqueue(), which merges it into a waiting job or
 * appends a new one; work() takes the front job, hands it to perform() and keeps the outcome in
 * m_finished. deliver(), posted to the object's own thread or called by flush(), then answers the
 * callbacks. One mutex guards the queue, the flags and the finished outcomes, and is held neither
 * during disk work nor during callbacks.
 */
#include "BackgroundWriter.h"

#include <Platform/Core/Error.h>
#include "FileIO.h"
#include <Platform/Log/Log.h>
#include <Platform/Log/SystemErrorText.h>

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <chrono>

#include <unistd.h>

namespace vesperon {

BackgroundWriter::BackgroundWriter(QObject* parent) : QObject(parent)
{
    m_thread = std::thread([this] { work(); });
}

BackgroundWriter::~BackgroundWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        // Set under the mutex, so that work() cannot miss it between testing its wait condition
        // and falling asleep.
        m_stopping = true;
    }
    m_wake.notify_all();
    // The thread empties the queue before it ends.
    m_thread.join();
}

BackgroundWriter& BackgroundWriter::shared()
{
    // Never destroyed, so that a write stuck on a file system that hangs cannot
    // hold up the process's end; what waits is written when the application
    // object goes (and by the quit paths before that), each time for at most
    // kEndingWaitMs.
    static BackgroundWriter* writer = [] {
        auto* made = new BackgroundWriter;
        // The first call may come from another thread, and deliver() is posted to the thread the
        // object lives on.
        if (QCoreApplication* application = QCoreApplication::instance())
            made->moveToThread(application->thread());
        qAddPostRoutine([] { shared().flush(kEndingWaitMs); });
        return made;
    }();
    return *writer;
}

void BackgroundWriter::write(const QString& path, QByteArray bytes, QObject* context, Done done)
{
    Job job;
    job.bytes = std::move(bytes);
    enqueue(path, std::move(job), context, std::move(done));
}

void BackgroundWriter::remove(const QString& path, QObject* context, Done done)
{
    Job job;
    job.kind = Job::Kind::remove;
    enqueue(path, std::move(job), context, std::move(done));
}

void BackgroundWriter::run(std::function<Outcome()> task, QObject* context, Done done)
{
    Job job;
    job.kind = Job::Kind::task;
    job.task = std::move(task);
    enqueue(QString(), std::move(job), context, std::move(done));
}

void BackgroundWriter::enqueue(const QString& path, Job job, QObject* context, Done done)
{
    {
        const std::lock_guard lock(m_mutex);
        Job* waiting = nullptr;
        if (job.kind != Job::Kind::task) {
            // Latest wins, but never across a task: it must see what was asked before it.
            for (auto entry = m_queue.rbegin(); entry != m_queue.rend(); ++entry) {
                if (entry->job.kind == Job::Kind::task)
                    break;
                if (entry->path == path) {
                    waiting = &entry->job;
                    break;
                }
            }
        }
        if (waiting) {
            // The job keeps its place in the queue and its earlier requests; only kind and bytes
            // change. A write of A followed by a remove of A leaves one remove, whose outcome
            // answers both.
            waiting->kind = job.kind;
            waiting->bytes = std::move(job.bytes);
        } else {
            m_queue.push_back(Entry{path, std::move(job)});
            waiting = &m_queue.back().job;
        }
        // hasContext is kept apart because a QPointer whose object died looks the same as one that
        // never had an object.
        if (done)
            waiting->requests.append(Request{QPointer<QObject>(context), context != nullptr, std::move(done)});
    }
    m_wake.notify_one();
}

void BackgroundWriter::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty()) {
            // Stopping, and nothing is left to write.
            return;
        }
        // Taken out before the lock is released, so a later request for the same path makes a new
        // job instead of changing the bytes being written.
        const Entry entry = std::move(m_queue.front());
        m_queue.pop_front();
        const Job& job = entry.job;
        m_busy = true;
        lock.unlock();
        const Outcome outcome = perform(entry.path, job);
        lock.lock();
        m_busy = false;
        if (!job.requests.isEmpty()) {
            m_finished.append(Finished{job.requests, outcome});
            // One posted call carries the outcomes gathered until it runs; none is posted once
            // destruction has begun.
            if (!m_deliveryPosted && !m_stopping) {
                m_deliveryPosted = true;
                QMetaObject::invokeMethod(this, &BackgroundWriter::deliver, Qt::QueuedConnection);
            }
        }
        if (m_queue.empty())
            m_drained.notify_all();
    }
}

// Turns the exceptions it catches into outcome text, since one that left the thread's function
// would end the program.
BackgroundWriter::Outcome BackgroundWriter::perform(const QString& path, const Job& job)
{
    if (job.kind == Job::Kind::task) {
        try {
            return job.task();
        } catch (const Error& error) {
            return error.description();
        } catch (const std::exception& error) {
            return QString::fromLocal8Bit(error.what());
        }
    }
    if (job.kind == Job::Kind::remove) {
        const QByteArray name = QFile::encodeName(path);
        if (::unlink(name.constData()) == 0 || errno == ENOENT)
            return std::nullopt;
        // Converted before logging, which may change errno.
        const QString reason = SystemErrorText::korean(errno);
        qCWarning(lcPlatform) << "BackgroundWriter: not removed:" << path << reason;
        return FileSystemError(FileSystemError::Kind::writeFailed, path, reason).description();
    }
    try {
        FileIO::writeAtomically(path, job.bytes);
    } catch (const Error& error) {
        qCWarning(lcPlatform) << "BackgroundWriter: not written:" << path << error.description();
        return error.description();
    }
    return std::nullopt;
}

void BackgroundWriter::deliver()
{
    QList<Finished> finished;
    {
        const std::lock_guard lock(m_mutex);
        // Swapped out so that callbacks run without the mutex: one that calls write() or remove()
        // would otherwise deadlock. After flush() has delivered, a call still posted just finds an
        // empty list or newer outcomes.
        finished.swap(m_finished);
        m_deliveryPosted = false;
    }
    for (const Finished& entry : std::as_const(finished)) {
        for (const Request& request : entry.requests) {
            // A request whose context is gone is answered no more.
            if (request.hasContext && !request.context)
                continue;
            request.done(entry.outcome);
        }
    }
}

bool BackgroundWriter::flush(int limitMs)
{
    bool drained = false;
    {
        std::unique_lock lock(m_mutex);
        // An empty queue is not enough, because work() pops a job before performing it.
        const auto idle = [this] { return m_queue.empty() && !m_busy; };
        if (limitMs < 0) {
            m_drained.wait(lock, idle);
            drained = true;
        } else {
            drained = m_drained.wait_for(lock, std::chrono::milliseconds(limitMs), idle);
        }
    }
    deliver();
    return drained;
}

bool BackgroundWriter::isIdle() const
{
    const std::lock_guard lock(m_mutex);
    return m_queue.empty() && !m_busy;
}

} // namespace vesperon

#include "moc_BackgroundWriter.cpp"
