#include "SecretStore.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>
#include <QMutexLocker>

#include <functional>
#include <future>
#include <optional>

namespace vesperon {

namespace {

QString describe(const QKeychain::Job& job)
{
    const QString text = job.errorString();
    return text.isEmpty() ? QStringLiteral("keychain error %1").arg(int(job.error())) : text;
}

// Without the session's bus there is no secret service to reach. GLib would
// then look for a bus by starting dbus-launch: it forks the whole program and
// waits for the child, and until the child has gone every write of every
// thread of the program copies a page (the first start of a program without
// a desktop session spent 100 to 300 ms of its first second so). A session's
// bus is named in the environment or lies in the runtime folder.
std::optional<QString> missingSessionBus()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return std::nullopt;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus")))
        return std::nullopt;
    return QStringLiteral("no D-Bus session bus: DBUS_SESSION_BUS_ADDRESS is not set");
}

// qtkeychain queues its jobs in one executor that lives on the thread of its
// first use and touches each job there, also after the job reported its end:
// a job made, run and destroyed on another thread is used after it is gone.
// So every job is made, run and deleted on one thread of its own, never the
// GUI thread: the first call of a run picks the keyring back end with
// blocking D-Bus calls and loads libsecret, and without a session bus GLib
// starts dbus-launch and waits for it, up to a few hundred milliseconds that
// input would wait. The thread's event loop is GLib's, so libsecret's answers
// come on its own main context. The thread is never ended, like the
// program's pools: a call stuck in the keyring cannot hold the process open.
QObject& keyringContext()
{
    static QObject* context = [] {
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("vesperon.keyring"));
        thread->start();
        auto* made = new QObject;
        made->moveToThread(thread);
        return made;
    }();
    return *context;
}

template <typename JobType, typename Result>
Result run(const QString& service, const QString& account, std::function<void(JobType&)> setUp,
           std::function<Result(JobType&)> collect)
{
    const auto start = [=](std::function<void(Result)> done) {
        auto* job = new JobType(service);
        job->setAutoDelete(false);
        job->setInsecureFallback(false);
        job->setKey(account);
        setUp(*job);
        QObject::connect(job, &QKeychain::Job::finished, job, [job, collect, done] {
            done(collect(*job));
            job->deleteLater();
        });
        job->start();
    };
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        std::optional<Result> result;
        QEventLoop loop;
        start([&result, &loop](Result r) {
            result = std::move(r);
            loop.quit();
        });
        if (!result)
            loop.exec();
        return *result;
    }
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> future = promise->get_future();
    if (QThread::currentThread() != application->thread()) {
        QMetaObject::invokeMethod(
            &keyringContext(), [start, promise] { start([promise](Result r) { promise->set_value(std::move(r)); }); },
            Qt::QueuedConnection);
        return future.get();
    }
    // The GUI thread goes on serving its events meanwhile. The loop is woken
    // before the answer is given, so it still exists when it is woken; should
    // the application end that loop early, the answer is only a wait away.
    QEventLoop loop;
    QEventLoop* waiting = &loop;
    QMetaObject::invokeMethod(
        &keyringContext(),
        [start, promise, waiting] {
            start([promise, waiting](Result r) {
                QMetaObject::invokeMethod(waiting, &QEventLoop::quit, Qt::QueuedConnection);
                promise->set_value(std::move(r));
            });
        },
        Qt::QueuedConnection);
    loop.exec();
    return future.get();
}

} // namespace

SecretStore::Read KeychainSecretStore::read(const QString& service, const QString& account)
{
    if (const std::optional<QString> missing = missingSessionBus())
        return {Read::Status::failed, {}, *missing};
    return run<QKeychain::ReadPasswordJob, Read>(
        service, account, [](QKeychain::ReadPasswordJob&) {},
        [](QKeychain::ReadPasswordJob& job) -> Read {
            switch (job.error()) {
            case QKeychain::NoError:
                return {Read::Status::found, job.binaryData(), {}};
            case QKeychain::EntryNotFound:
                return {Read::Status::missing, {}, {}};
            default:
                return {Read::Status::failed, {}, describe(job)};
            }
        });
}

SecretStore::Outcome KeychainSecretStore::write(const QString& service, const QString& account, const QByteArray& bytes)
{
    if (const std::optional<QString> missing = missingSessionBus())
        return {false, *missing};
    return run<QKeychain::WritePasswordJob, Outcome>(
        service, account, [bytes](QKeychain::WritePasswordJob& job) { job.setBinaryData(bytes); },
        [](QKeychain::WritePasswordJob& job) -> Outcome {
            if (job.error() != QKeychain::NoError)
                return {false, describe(job)};
            return {true, {}};
        });
}

SecretStore::Outcome KeychainSecretStore::remove(const QString& service, const QString& account)
{
    if (const std::optional<QString> missing = missingSessionBus())
        return {false, *missing};
    return run<QKeychain::DeletePasswordJob, Outcome>(
        service, account, [](QKeychain::DeletePasswordJob&) {},
        [](QKeychain::DeletePasswordJob& job) -> Outcome {
            if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
                return {false, describe(job)};
            return {true, {}};
        });
}

SecretStore::Read InMemorySecretStore::read(const QString& service, const QString& account)
{
    const QMutexLocker lock(&m_mutex);
    const auto found = m_items.find({service, account});
    if (found == m_items.end())
        return {Read::Status::missing, {}, {}};
    return {Read::Status::found, found->second, {}};
}

SecretStore::Outcome InMemorySecretStore::write(const QString& service, const QString& account, const QByteArray& bytes)
{
    const QMutexLocker lock(&m_mutex);
    if (!m_writeError.isEmpty())
        return {false, m_writeError};
    m_items[{service, account}] = bytes;
    return {true, {}};
}

SecretStore::Outcome InMemorySecretStore::remove(const QString& service, const QString& account)
{
    const QMutexLocker lock(&m_mutex);
    m_items.erase({service, account});
    return {true, {}};
}

void InMemorySecretStore::failWrites(const QString& error)
{
    const QMutexLocker lock(&m_mutex);
    m_writeError = error;
}

} // namespace vesperon
