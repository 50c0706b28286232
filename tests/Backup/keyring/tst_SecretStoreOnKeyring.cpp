// The secret store and the stored sign-in against a real gnome-keyring: what
// is written is read back by a fresh store, items of other services stay
// apart, a removed item reads as none, and a worker is answered without the
// application thread's event loop.
#include <Backup/CredentialStore.h>
#include <Platform/Settings/SecretStore.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>
#include <QThread>

#include <memory>

using namespace vesperon;

// These tests share one real keyring, which may outlive a run, so what a test leaves behind
// matters to the next one.
class tst_SecretStoreOnKeyring : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        // A skip in initTestCase skips the whole class, so a machine without a secret service
        // reports no failures. The connection is tested first because the bus interface is of use
        // only on a live connection.
        if (!bus.isConnected() || !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")))
            QSKIP("no secret service on the session bus: gnome-keyring-daemon could not be started here");
    }

    void keepsBytesPerServiceAndAccount()
    {
        KeychainSecretStore store;
        const QString service = QStringLiteral("church.quorel.presenter.test");
        // The explicit length makes the zero byte part of the value; read as a C string, the array
        // would stop before it.
        const QByteArray bytes("{\"a\":\"\xea\xb3\xa1\"}\x00\xff", 12);
        // Needs a keyring without this account. The removal further down restores that for the
        // next run, but a run that stops in between leaves the item behind.
        QCOMPARE(store.read(service, QStringLiteral("one")).status, SecretStore::Read::Status::missing);
        QVERIFY(store.write(service, QStringLiteral("one"), bytes).ok);
        QVERIFY(store.write(service, QStringLiteral("two"), "other").ok);
        QVERIFY(store.write(service + QStringLiteral(".else"), QStringLiteral("one"), "elsewhere").ok);

        // A second store object has seen none of the writes above, so what it returns must come
        // from the keyring.
        KeychainSecretStore fresh;
        const SecretStore::Read read = fresh.read(service, QStringLiteral("one"));
        QCOMPARE(read.status, SecretStore::Read::Status::found);
        QCOMPARE(read.bytes, bytes);
        QCOMPARE(fresh.read(service + QStringLiteral(".else"), QStringLiteral("one")).bytes, QByteArray("elsewhere"));

        QVERIFY(fresh.write(service, QStringLiteral("one"), "replaced").ok);
        // The first store must see the other one's write, which rules out answering from a value
        // it remembered.
        QCOMPARE(store.read(service, QStringLiteral("one")).bytes, QByteArray("replaced"));
        QVERIFY(store.remove(service, QStringLiteral("one")).ok);
        // Removing an item that is already gone also counts as success.
        QVERIFY(store.remove(service, QStringLiteral("one")).ok);
        QCOMPARE(store.read(service, QStringLiteral("one")).status, SecretStore::Read::Status::missing);
        QCOMPARE(store.read(service, QStringLiteral("two")).bytes, QByteArray("other"));
    }

    // The keyring's work runs on a thread of its own: a worker's call is
    // answered while the application's thread waits for that worker and
    // serves no events, and calls from both threads see one store.
    void aWorkerIsAnsweredWhileTheApplicationThreadWaits()
    {
        KeychainSecretStore store;
        const QString service = QStringLiteral("church.quorel.presenter.test");
        QVERIFY(store.write(service, QStringLiteral("worker"), "from the main thread").ok);
        // The worker writes both variables by reference without a lock. That works because this
        // thread looks at them after wait has returned, when the worker has finished.
        SecretStore::Read read;
        bool written = false;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            read = store.read(service, QStringLiteral("worker"));
            written = store.write(service, QStringLiteral("worker"), "from a worker").ok;
        }));
        worker->start();
        // Blocks this thread without running its event loop. A store that needed that loop to
        // deliver the keyring's reply would hang until the minute is up and fail here.
        QVERIFY(worker->wait(60000));
        QCOMPARE(read.status, SecretStore::Read::Status::found);
        QCOMPARE(read.bytes, QByteArray("from the main thread"));
        QVERIFY(written);
        QCOMPARE(store.read(service, QStringLiteral("worker")).bytes, QByteArray("from a worker"));
        QVERIFY(store.remove(service, QStringLiteral("worker")).ok);
    }

    void theSignInOutlivesItsStore()
    {
        KeychainSecretStore secrets;
        {
            // The inner block destroys this store before the next one is made over the same
            // secrets, so the sign-in has to come back from what was saved.
            KeychainCredentialStore store(secrets, QStringLiteral("church.quorel.presenter"));
            // An empty optional is the successful result of save. The email passed here is empty
            // and is expected back below as no email at all.
            QCOMPARE(store.save(QStringLiteral("1//refresh"), QStringLiteral("id.apps"), QString()),
                     std::optional<QString>());
        }
        KeychainCredentialStore again(secrets, QStringLiteral("church.quorel.presenter"));
        QCOMPARE(again.refreshToken(), std::optional<QString>(QStringLiteral("1//refresh")));
        QCOMPARE(again.clientID(), std::optional<QString>(QStringLiteral("id.apps")));
        QCOMPARE(again.accountEmail(), std::optional<QString>());
        // The same secrets under another service name must show no sign-in.
        KeychainCredentialStore other(secrets, QStringLiteral("another.service"));
        QCOMPARE(other.refreshToken(), std::optional<QString>());
        again.clear();
        QCOMPARE(again.refreshToken(), std::optional<QString>());
    }
};

QTEST_GUILESS_MAIN(tst_SecretStoreOnKeyring)
#include "tst_SecretStoreOnKeyring.moc"
