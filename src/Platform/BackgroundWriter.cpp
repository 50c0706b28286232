/*
 * Writes and removes files on a thread of its own, so that callers do not wait for the disk. A
 * path has at most one waiting job: a later request replaces what is to be done but keeps the
 * job's place and its earlier callbacks. The thread works without the lock and collects outcomes
 * in m_finished, from which deliver calls the callbacks, either through this object's event loop
 * or within flush. m_mutex guards the queue, the flags and the outcomes.
 */
#include "BackgroundWriter.h"

#include "Error.h"
#include "FileIO.h"
#include "Log.h"
#include "SystemErrorText.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <chrono>

#include <unistd.h>

namespace vesperon {

BackgroundWriter::BackgroundWriter(QObject* parent) : QObject(parent)
{
    // Started in the body, when the members the thread uses are already constructed.
    m_thread = std::thread([this] { run(); });
}

BackgroundWriter::~BackgroundWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock, or the thread could miss the wake-up between testing the condition
        // and going to sleep.
        m_stopping = true;
    }
    m_wake.notify_all();
    // The thread empties the queue before it ends.
    m_thread.join();
}

BackgroundWriter& BackgroundWriter::shared()
{
    // Destroyed at the process's end, after writing what is still waiting.
    static BackgroundWriter writer;
    // Runs once, in the first caller's thread, where the object still lives; moveToThread must be
    // called from there. Queued deliveries then run in the application's thread.
    static const bool onApplicationThread = [] {
        if (QCoreApplication* application = QCoreApplication::instance())
            writer.moveToThread(application->thread());
        return true;
    }();
    Q_UNUSED(onApplicationThread);
    return writer;
}

void BackgroundWriter::write(const QString& path, QByteArray bytes, QObject* context, Done done)
{
    enqueue(path, Job::Kind::write, std::move(bytes), context, std::move(done));
}

void BackgroundWriter::remove(const QString& path, QObject* context, Done done)
{
    enqueue(path, Job::Kind::remove, {}, context, std::move(done));
}

void BackgroundWriter::enqueue(const QString& path, Job::Kind kind, QByteArray bytes, QObject* context, Done done)
{
    {
        const std::lock_guard lock(m_mutex);
        auto waiting = m_waiting.find(path);
        if (waiting == m_waiting.end()) {
            waiting = m_waiting.insert(path, Job{});
            m_order.append(path);
        }
        // Two writes to one path before the thread takes it become one write of the second bytes,
        // and both callbacks get its outcome.
        waiting->kind = kind;
        waiting->bytes = std::move(bytes);
        // A QPointer is null both for no context and for a destroyed one, so whether one was given
        // is kept apart.
        if (done)
            waiting->requests.append(Request{QPointer<QObject>(context), context != nullptr, std::move(done)});
    }
    m_wake.notify_one();
}

void BackgroundWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_order.isEmpty(); });
        if (m_order.isEmpty()) {
            // Stopping, and nothing is left to write.
            return;
        }
        const QString path = m_order.takeFirst();
        // Taken out before the work starts, so a request for this path in the meantime makes a new
        // job instead of changing this one.
        const Job job = m_waiting.take(path);
        // Keeps flush and isIdle from taking an empty queue for finished work while the last job
        // still runs.
        m_busy = true;
        lock.unlock();
        const Outcome outcome = perform(path, job);
        lock.lock();
        m_busy = false;
        if (!job.requests.isEmpty()) {
            m_finished.append(Finished{job.requests, outcome});
            // One posted delivery serves all outcomes gathered until it runs.
            if (!m_deliveryPosted && !m_stopping) {
                m_deliveryPosted = true;
                QMetaObject::invokeMethod(this, &BackgroundWriter::deliver, Qt::QueuedConnection);
            }
        }
        if (m_order.isEmpty())
            m_drained.notify_all();
    }
}

BackgroundWriter::Outcome BackgroundWriter::perform(const QString& path, const Job& job)
{
    if (job.kind == Job::Kind::remove) {
        const QByteArray name = QFile::encodeName(path);
        // A file that is already gone counts as removed.
        if (::unlink(name.constData()) == 0 || errno == ENOENT)
            return std::nullopt;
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
        // Swapped out so that callbacks run without the lock and may call write or remove
        // themselves.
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
        const auto idle = [this] { return m_order.isEmpty() && !m_busy; };
        if (limitMs < 0) {
            m_drained.wait(lock, idle);
            drained = true;
        } else {
            drained = m_drained.wait_for(lock, std::chrono::milliseconds(limitMs), idle);
        }
    }
    // Runs the callbacks in the caller's thread, also after a timeout for the jobs finished so
    // far. A delivery already posted then finds an empty list.
    deliver();
    return drained;
}

bool BackgroundWriter::isIdle() const
{
    const std::lock_guard lock(m_mutex);
    // Outcomes may still wait for delivery when this is true.
    return m_order.isEmpty() && !m_busy;
}

} // namespace vesperon

#include "moc_BackgroundWriter.cpp"
