#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <map>
#include <utility>

namespace vesperon {

// The desktop's store of secrets: one item of bytes per service and account,
// kept across restarts of the program. Each call blocks until the store has
// answered. A failure is reported with the store's own text (for the log and
// for a message that says why a sign-in could not be kept).
class SecretStore {
public:
    struct Read {
        enum class Status { found, missing, failed };
        Status status = Status::missing;
        QByteArray bytes;
        QString error;
    };
    struct Outcome {
        bool ok = false;
        QString error;
    };

    virtual ~SecretStore() = default;

    virtual Read read(const QString& service, const QString& account) = 0;
    // Replaces the item in place: a failed write leaves the old item as it was.
    virtual Outcome write(const QString& service, const QString& account, const QByteArray& bytes) = 0;
    // Removing an item that is not there succeeds.
    virtual Outcome remove(const QString& service, const QString& account) = 0;
};

// The Secret Service of the desktop session (gnome-keyring, KWallet) through
// qtkeychain. Never falls back to a plain-text file: without a secret service
// every call fails. qtkeychain's jobs all run on one keyring thread of
// their own, never the GUI thread: called on the GUI thread, a call waits in
// a local event loop; called on any other thread, it blocks until the keyring
// thread has run the job, without the GUI thread's help. Any number of
// threads may share one.
class KeychainSecretStore final : public SecretStore {
public:
    Read read(const QString& service, const QString& account) override;
    Outcome write(const QString& service, const QString& account, const QByteArray& bytes) override;
    Outcome remove(const QString& service, const QString& account) override;
};

// Secrets in memory only, for tests and for a run that must not touch the
// desktop's store. Thread-safe. A failure can be arranged for the next writes.
class InMemorySecretStore final : public SecretStore {
public:
    Read read(const QString& service, const QString& account) override;
    Outcome write(const QString& service, const QString& account, const QByteArray& bytes) override;
    Outcome remove(const QString& service, const QString& account) override;

    // While set, every write fails with this text and changes nothing (a
    // remove still works, as when a keyring takes deletions but refuses items).
    void failWrites(const QString& error);

private:
    QMutex m_mutex;
    std::map<std::pair<QString, QString>, QByteArray> m_items;
    QString m_writeError;
};

} // namespace vesperon
