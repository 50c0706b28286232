#include "SecretStore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QMutexLocker>

namespace vesperon {

namespace {

// Runs the job to its end on this thread. The job deletes itself later; it is
// owned here so that it is gone when this returns.
void runToEnd(QKeychain::Job& job, const QString& account)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(account);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}

QString describe(const QKeychain::Job& job)
{
    const QString text = job.errorString();
    return text.isEmpty() ? QStringLiteral("keychain error %1").arg(int(job.error())) : text;
}

} // namespace

SecretStore::Read KeychainSecretStore::read(const QString& service, const QString& account)
{
    QKeychain::ReadPasswordJob job(service);
    runToEnd(job, account);
    switch (job.error()) {
    case QKeychain::NoError:
        return {Read::Status::found, job.binaryData(), {}};
    case QKeychain::EntryNotFound:
        return {Read::Status::missing, {}, {}};
    default:
        return {Read::Status::failed, {}, describe(job)};
    }
}

SecretStore::Outcome KeychainSecretStore::write(const QString& service, const QString& account, const QByteArray& bytes)
{
    QKeychain::WritePasswordJob job(service);
    job.setBinaryData(bytes);
    runToEnd(job, account);
    if (job.error() != QKeychain::NoError)
        return {false, describe(job)};
    return {true, {}};
}

SecretStore::Outcome KeychainSecretStore::remove(const QString& service, const QString& account)
{
    QKeychain::DeletePasswordJob job(service);
    runToEnd(job, account);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        return {false, describe(job)};
    return {true, {}};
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
