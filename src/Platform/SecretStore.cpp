#include "SecretStore.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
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

// qtkeychain queues its jobs in one executor that lives on the thread of its
// first use (the GUI thread) and touches each job there, also after the job
// reported its end: a job made, run and destroyed on another thread is used
// after it is gone. So every job is made, run and deleted on the application's
// thread. There the caller waits in a local event loop; a worker posts the job
// there and blocks until the GUI thread's own loop has run it (the GUI thread
// must not be waiting for that worker).
template <typename JobType, typename Result>
Result run(const QString& service, const QString& account, std::function<void(JobType&)> setUp,
           std::function<Result(JobType&)> collect)
{
    QCoreApplication* application = QCoreApplication::instance();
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
    if (!application || QThread::currentThread() == application->thread()) {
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
    QMetaObject::invokeMethod(
        application, [start, promise] { start([promise](Result r) { promise->set_value(std::move(r)); }); },
        Qt::QueuedConnection);
    return future.get();
}

} // namespace

SecretStore::Read KeychainSecretStore::read(const QString& service, const QString& account)
{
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
