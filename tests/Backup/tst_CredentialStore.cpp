// The stored sign-in, in memory and on the secret store: what each read gives
// after a save, an empty address or token, a clear, a payload that is not the
// sign-in's, a save the store refuses, and a desktop without a session bus.
#include <Backup/CredentialStore.h>
#include <Platform/Settings/SecretStore.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vesperon;

namespace {

// The stores under test and the direct reads and writes of m_secrets share this name; with
// different names they would look at different items.
const QString kService = QStringLiteral("church.quorel.presenter");

} // namespace

class tst_CredentialStore : public QObject {
    Q_OBJECT

    InMemorySecretStore m_secrets;

    // Makes an empty store of the given kind. The one on m_secrets shares that object with the
    // test, which can therefore read, plant or refuse items behind the store's back.
    std::unique_ptr<CredentialStore> make(const QString& kind)
    {
        if (kind == QLatin1String("memory"))
            return std::make_unique<InMemoryCredentialStore>();
        // m_secrets lives through all the tests, so the refusal that
        // aRefusedSaveKeepsThePreviousSignIn() sets and the item an earlier test left are cleared
        // first.
        m_secrets.failWrites({});
        m_secrets.remove(kService, KeychainCredentialStore::kAccount);
        return std::make_unique<KeychainCredentialStore>(m_secrets, kService);
    }

    // Rows that run one test on both stores, so that they keep to the same behaviour.
    static void kinds()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("in memory") << QStringLiteral("memory");
        QTest::newRow("secret store") << QStringLiteral("keychain");
    }

private Q_SLOTS:
    void readsWhatWasSaved_data() { kinds(); }
    void readsWhatWasSaved()
    {
        QFETCH(QString, kind);
        const std::unique_ptr<CredentialStore> store = make(kind);
        QCOMPARE(store->refreshToken(), std::optional<QString>());
        // Clearing a store that holds nothing must do no harm; the save after it has to work.
        store->clear();
        // save() returns the error text, so no value means success.
        QCOMPARE(store->save(QStringLiteral("t1"), QStringLiteral("c1"), QStringLiteral("a@example.org")),
                 std::optional<QString>());
        // The second save replaces the first as a whole. The old address must not shine through,
        // though the new one is empty.
        QCOMPARE(store->save(QString(), QStringLiteral("c2"), QString()), std::optional<QString>());
        // An empty token reads back as an empty string, which is not the same as no sign-in. An
        // empty address, in contrast, reads as none.
        QCOMPARE(store->refreshToken(), std::optional<QString>(QString()));
        QCOMPARE(store->clientID(), std::optional<QString>(QStringLiteral("c2")));
        QCOMPARE(store->accountEmail(), std::optional<QString>());
        store->clear();
        QCOMPARE(store->refreshToken(), std::optional<QString>());
        QCOMPARE(store->clientID(), std::optional<QString>());
    }

    void theItemHoldsThePayload()
    {
        const std::unique_ptr<CredentialStore> store = make(QStringLiteral("keychain"));
        QVERIFY(!store->save(QStringLiteral("1//t"), QStringLiteral("id"), QStringLiteral("a@b.c")));
        // The account name is written out here and not taken from kAccount. A changed constant
        // would leave sign-ins already stored unread, and this line would catch it.
        const SecretStore::Read item = m_secrets.read(kService, QStringLiteral("google-drive-backup"));
        QCOMPARE(item.status, SecretStore::Read::Status::found);
        QCOMPARE(CredentialPayload::fromJson(item.bytes),
                 std::optional<CredentialPayload>(
                     CredentialPayload{QStringLiteral("1//t"), QStringLiteral("id"), QStringLiteral("a@b.c")}));
    }

    void anItemThatIsNotASignInReadsAsNone_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The address is missing, yet the token and client ID must read as none too: a payload
        // counts as a whole or not at all.
        QTest::newRow("member missing") << QByteArray("{\"refreshToken\":\"t\",\"clientID\":\"c\"}");
        QTest::newRow("member not text") << QByteArray("{\"refreshToken\":1,\"clientID\":\"c\",\"email\":\"e\"}");
        QTest::newRow("not JSON") << QByteArray("token");
        // Valid JSON, but a list and not an object.
        QTest::newRow("a list") << QByteArray("[\"t\",\"c\",\"e\"]");
    }

    void anItemThatIsNotASignInReadsAsNone()
    {
        QFETCH(QByteArray, bytes);
        const std::unique_ptr<CredentialStore> store = make(QStringLiteral("keychain"));
        // Written straight to the secret store, past save(), which would produce a well-formed
        // payload.
        QVERIFY(m_secrets.write(kService, KeychainCredentialStore::kAccount, bytes).ok);
        QCOMPARE(store->refreshToken(), std::optional<QString>());
        QCOMPARE(store->clientID(), std::optional<QString>());
        QCOMPARE(store->accountEmail(), std::optional<QString>());
    }

    void aRefusedSaveKeepsThePreviousSignIn()
    {
        const std::unique_ptr<CredentialStore> store = make(QStringLiteral("keychain"));
        QVERIFY(!store->save(QStringLiteral("old"), QStringLiteral("id"), QStringLiteral("a@b.c")));
        // Set after the first save, so there is an older sign-in to keep.
        m_secrets.failWrites(QStringLiteral("locked"));
        const std::optional<QString> error = store->save(QStringLiteral("new"), QStringLiteral("id2"), QString());
        // The store's own reason, here "locked", is appended to the message.
        QCOMPARE(error, std::optional<QString>(QStringLiteral("로그인 정보를 키체인에 저장하지 못했습니다: locked")));
        // Token and address both come from the first save, so the refused one left no mixture of
        // old and new.
        QCOMPARE(store->refreshToken(), std::optional<QString>(QStringLiteral("old")));
        QCOMPARE(store->accountEmail(), std::optional<QString>(QStringLiteral("a@b.c")));
    }

    // Without the session's bus the desktop's store is not looked for (GLib
    // would fork the program to start a bus): nothing reads, and a sign-in is
    // not kept, with the reason.
    void withoutASessionBusTheDesktopStoreIsNotReached()
    {
        // An empty folder as the runtime directory: D-Bus clients also look for a socket named bus
        // there, so unsetting the address alone would not hide a running bus.
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        // qgetenv() gives a null array for an unset variable and an empty one for a variable set
        // to nothing. The isNull() checks below rely on this to put back exactly what was there.
        const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        KeychainSecretStore secrets;
        KeychainCredentialStore store(secrets, kService);
        // The results are gathered first and compared after the environment is restored. A failing
        // QCOMPARE returns at once and would otherwise leave the changed variables to whatever
        // runs next.
        const SecretStore::Read read = secrets.read(kService, KeychainCredentialStore::kAccount);
        const std::optional<QString> saved = store.save(QStringLiteral("t"), QStringLiteral("c"), QString());
        const std::optional<QString> token = store.refreshToken();
        const SecretStore::Outcome removed = secrets.remove(kService, KeychainCredentialStore::kAccount);
        if (address.isNull())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        if (runtimeDir.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtimeDir);
        const QString reason = QStringLiteral("no D-Bus session bus: DBUS_SESSION_BUS_ADDRESS is not set");
        QCOMPARE(read.status, SecretStore::Read::Status::failed);
        QCOMPARE(read.error, reason);
        QCOMPARE(saved,
                 std::optional<QString>(QStringLiteral("로그인 정보를 키체인에 저장하지 못했습니다: ") + reason));
        // refreshToken() has no way to give a reason, so a store that can't be reached reads as no
        // sign-in. The reason shows in read(), save() and remove().
        QCOMPARE(token, std::optional<QString>());
        QVERIFY(!removed.ok);
        QCOMPARE(removed.error, reason);
    }
};

QTEST_GUILESS_MAIN(tst_CredentialStore)
#include "tst_CredentialStore.moc"
