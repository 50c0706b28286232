// The church's Liturgo code and the translation API keys against a real
// gnome-keyring in a private D-Bus session: round trips through fresh stores,
// replacement in place, removal, accounts kept apart, and no key written in
// the clear anywhere under the test's home.
#include <CaptionKit/TranslationKeychain.h>
#include <ServiceKit/Playlists/Liturgo.h>

#include <Platform/Settings/SecretStore.h>
#include <Support/TestSupport.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

using namespace vesperon;

namespace {

// Every file under the folders the program may write to that holds `bytes`.
QStringList filesHolding(const QByteArray& bytes)
{
    QStringList found;
    for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const QString root = qEnvironmentVariable(variable);
        if (root.isEmpty())
            continue;
        QDirIterator files(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(bytes))
                found << file.fileName();
        }
    }
    return found;
}

// How many items the keyring's default collection holds, as the Secret
// Service lists them; -1 when it cannot be asked.
int keyringItems()
{
    // A plain call, not a QDBusInterface: an interface's introspection is
    // cached for the life of the connection, which outlives the test.
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets/aliases/default"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Items");
    const QDBusReply<QDBusVariant> reply = QDBusConnection::sessionBus().call(get);
    if (!reply.isValid())
        return -1;
    return int(qdbus_cast<QList<QDBusObjectPath>>(reply.value().variant()).size());
}

} // namespace

class tst_SecretsOnKeyring : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected() && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")))
            return;
        // In continuous integration the keyring must run: a skip there would hide that nothing was tested.
        if (test::runsInCI())
            QFAIL("no secret service on the session bus: gnome-keyring-daemon did not start");
        const QByteArray missing = qgetenv("VESPERON_KEYRING_MISSING");
        if (!missing.isEmpty())
            QSKIP(("no secret service on the session bus: " + missing).constData());
        QSKIP("no secret service on the session bus: gnome-keyring-daemon could not be started here");
    }

    void liturgoCode()
    {
        KeychainSecretStore secrets;
        QCOMPARE(Liturgo::readCode(secrets), std::nullopt);
        QCOMPARE(Liturgo::saveCode(secrets, QStringLiteral("ltg_첫번째-code")), QString());
        KeychainSecretStore fresh;
        QCOMPARE(Liturgo::readCode(fresh), std::optional<QString>(QStringLiteral("ltg_첫번째-code")));
        QCOMPARE(Liturgo::saveCode(fresh, QStringLiteral("ltg_second")), QString());
        QCOMPARE(Liturgo::readCode(secrets), std::optional<QString>(QStringLiteral("ltg_second")));
        QVERIFY(filesHolding("ltg_second").isEmpty());
        // As the import sheet asks: on a worker, the GUI thread's event loop running meanwhile.
        QFuture<std::optional<QString>> asked = QtConcurrent::run([&fresh] { return Liturgo::readCode(fresh); });
        QTRY_VERIFY_WITH_TIMEOUT(asked.isFinished(), 20000);
        QCOMPARE(asked.result(), std::optional<QString>(QStringLiteral("ltg_second")));
        QVERIFY(secrets.remove(QStringLiteral("app.vesperon.liturgo"), QStringLiteral("church-token")).ok);
        QCOMPARE(Liturgo::readCode(fresh), std::nullopt);
    }

    void translationKeys()
    {
        KeychainSecretStore secrets;
        TranslationKeychain keys(secrets);
        const int before = keyringItems();
        QVERIFY(before >= 0);
        keys.setKey(QStringLiteral("sk-first-openai"), TranslationEngine::cloud, CloudProvider::openAI);
        QCOMPARE(keyringItems(), before + 1);
        // A new key for the same account replaces the item: no second item.
        keys.setKey(QStringLiteral("sk-second-openai"), TranslationEngine::cloud, CloudProvider::openAI);
        QCOMPARE(keyringItems(), before + 1);
        keys.setKey(QStringLiteral("sk-anthropic"), TranslationEngine::cloud, CloudProvider::anthropic);
        keys.setKey(QStringLiteral("deepl-key:fx"), TranslationEngine::deepL, CloudProvider::anthropic);
        QCOMPARE(keyringItems(), before + 3);

        KeychainSecretStore freshSecrets;
        TranslationKeychain fresh(freshSecrets);
        QCOMPARE(fresh.key(TranslationEngine::cloud, CloudProvider::openAI),
                 std::optional<QString>(QStringLiteral("sk-second-openai")));
        QCOMPARE(fresh.key(TranslationEngine::cloud, CloudProvider::anthropic),
                 std::optional<QString>(QStringLiteral("sk-anthropic")));
        QCOMPARE(fresh.key(TranslationEngine::deepL, CloudProvider::openAI),
                 std::optional<QString>(QStringLiteral("deepl-key:fx")));
        // Updated in place: the account holds one item, and the first key is gone.
        QCOMPARE(freshSecrets.read(TranslationKeychain::service(), QStringLiteral("openAI")).bytes,
                 QByteArray("sk-second-openai"));
        for (const QByteArray& key : {QByteArray("sk-first-openai"), QByteArray("sk-second-openai"),
                                      QByteArray("sk-anthropic"), QByteArray("deepl-key:fx")})
            QVERIFY2(filesHolding(key).isEmpty(), key.constData());

        keys.setKey(QString(), TranslationEngine::cloud, CloudProvider::openAI);
        QCOMPARE(fresh.key(TranslationEngine::cloud, CloudProvider::openAI), std::nullopt);
        QCOMPARE(keyringItems(), before + 2);
        keys.setKey(std::nullopt, TranslationEngine::deepL, CloudProvider::openAI);
        QCOMPARE(fresh.key(TranslationEngine::deepL, CloudProvider::anthropic), std::nullopt);
        QCOMPARE(keyringItems(), before + 1);
        QCOMPARE(fresh.key(TranslationEngine::cloud, CloudProvider::anthropic),
                 std::optional<QString>(QStringLiteral("sk-anthropic")));
    }
};

QTEST_GUILESS_MAIN(tst_SecretsOnKeyring)
#include "tst_SecretsOnKeyring.moc"
