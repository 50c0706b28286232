// The words and languages of translation, and the key stores: in memory, and
// the keyring store over a secret store in memory (the real keyring has its
// own test under a private D-Bus session).
#include <CaptionKit/TranslationKeyStoring.h>
#include <CaptionKit/TranslationKeychain.h>
#include <CaptionKit/TranslationSettings.h>

#include <Platform/Settings/SecretStore.h>

#include <QtTest>

using namespace vesperon;

class TestTranslationSettings : public QObject {
    Q_OBJECT

private slots:
    void engines_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("loaded");
        QTest::newRow("deepL") << "deepL"
                               << "deepL";
        QTest::newRow("cloud") << "cloud"
                               << "cloud";
        QTest::newRow("on-device word of other systems") << "appleTranslation"
                                                         << "deepL";
        QTest::newRow("other case") << "Cloud"
                                    << "deepL";
        QTest::newRow("unknown") << "google"
                                 << "deepL";
        QTest::newRow("none") << ""
                              << "deepL";
    }
    void engines()
    {
        QFETCH(QString, stored);
        QFETCH(QString, loaded);
        QCOMPARE(TranslationEngines::table.word(TranslationEngines::fromStored(stored)), loaded);
    }

    void pickers()
    {
        QCOMPARE(TranslationEngines::all(), QList({TranslationEngine::deepL, TranslationEngine::cloud}));
        QCOMPARE(TranslationEngines::label(TranslationEngine::cloud), QStringLiteral("클라우드 API"));
        QCOMPARE(CloudProviders::table.fromWord(QStringLiteral("anthropic")), std::optional(CloudProvider::anthropic));
        QCOMPARE(CloudProviders::table.fromWord(QStringLiteral("openai")), std::optional<CloudProvider>());
        QCOMPARE(CaptionDisplays::table.fromWord(QStringLiteral("translationOnly")),
                 std::optional(CaptionDisplay::translationOnly));
        QCOMPARE(CaptionDisplays::label(CaptionDisplay::both), QStringLiteral("한국어 + 번역"));
        QStringList labels;
        for (const TranslationLanguage& language : TranslationLanguage::all())
            labels << language.code + u'=' + language.label;
        QCOMPARE(labels, QStringList({"en=영어", "ja=일본어", "zh-Hans=중국어(간체)", "vi=베트남어", "ru=러시아어",
                                      "es=스페인어"}));
    }

    void languages_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("englishName");
        QTest::addColumn<QString>("deepL");
        QTest::newRow("zh-Hans") << "zh-Hans"
                                 << "중국어(간체)"
                                 << "Simplified Chinese"
                                 << "ZH";
        QTest::newRow("en") << "en"
                            << "영어"
                            << "English"
                            << "EN-US";
        QTest::newRow("es") << "es"
                            << "스페인어"
                            << "Spanish"
                            << "ES";
        QTest::newRow("fr") << "fr"
                            << "영어"
                            << "English"
                            << "FR";
        QTest::newRow("EN") << "EN"
                            << "영어"
                            << "English"
                            << "EN";
        QTest::newRow("empty") << ""
                               << "영어"
                               << "English"
                               << "";
    }
    void languages()
    {
        QFETCH(QString, code);
        QFETCH(QString, named);
        QFETCH(QString, englishName);
        QFETCH(QString, deepL);
        QCOMPARE(TranslationLanguage::named(code).label, named);
        // Names and codes follow the code itself, also for a language outside the table.
        const TranslationLanguage language{code, QStringLiteral("아무 이름")};
        QCOMPARE(language.englishName(), englishName);
        QCOMPARE(language.deepLTargetCode(), deepL);
    }

    void languageJson()
    {
        const std::optional<TranslationLanguage> french =
            TranslationLanguage::fromJson(R"({"code":"fr","label":"프랑스어"})");
        QVERIFY(french);
        QCOMPARE(french->code, QStringLiteral("fr"));
        QCOMPARE(french->label, QStringLiteral("프랑스어"));
        QCOMPARE(TranslationLanguage::fromJson(french->toJson()), french);
        QVERIFY(!TranslationLanguage::fromJson(R"({"code":"fr"})"));
        QVERIFY(!(TranslationLanguage{QStringLiteral("fr"), QStringLiteral("a")} ==
                  TranslationLanguage{QStringLiteral("fr"), QStringLiteral("b")}));
    }

    // Both stores keep one key per account: the providers apart, DeepL whatever the provider.
    void keyStores_data()
    {
        QTest::addColumn<bool>("keychain");
        QTest::newRow("in memory") << false;
        QTest::newRow("keyring store") << true;
    }
    void keyStores()
    {
        QFETCH(bool, keychain);
        InMemorySecretStore secrets;
        InMemoryKeyStore memory;
        TranslationKeychain ring(secrets);
        TranslationKeyStoring& keys = keychain ? static_cast<TranslationKeyStoring&>(ring) : memory;
        QCOMPARE(translatorUnavailableReason(TranslationEngine::cloud, CloudProvider::openAI, keys),
                 std::optional<QString>(QStringLiteral("API 키를 넣어 주세요")));
        keys.setKey(QStringLiteral("sk-open"), TranslationEngine::cloud, CloudProvider::openAI);
        keys.setKey(QStringLiteral("sk-ant"), TranslationEngine::cloud, CloudProvider::anthropic);
        keys.setKey(QStringLiteral("d1"), TranslationEngine::deepL, CloudProvider::anthropic);
        keys.setKey(QStringLiteral("d2"), TranslationEngine::deepL, CloudProvider::openAI);
        QCOMPARE(keys.key(TranslationEngine::cloud, CloudProvider::openAI), std::optional<QString>("sk-open"));
        QCOMPARE(keys.key(TranslationEngine::cloud, CloudProvider::anthropic), std::optional<QString>("sk-ant"));
        QCOMPARE(keys.key(TranslationEngine::deepL, CloudProvider::anthropic), std::optional<QString>("d2"));
        QCOMPARE(translatorUnavailableReason(TranslationEngine::cloud, CloudProvider::openAI, keys), std::nullopt);
        keys.setKey(QString(), TranslationEngine::cloud, CloudProvider::openAI);
        QCOMPARE(keys.key(TranslationEngine::cloud, CloudProvider::openAI), std::nullopt);
        keys.setKey(std::nullopt, TranslationEngine::deepL, CloudProvider::openAI);
        QCOMPARE(keys.key(TranslationEngine::deepL, CloudProvider::openAI), std::nullopt);
        QCOMPARE(translatorUnavailableReason(TranslationEngine::deepL, CloudProvider::openAI, keys),
                 std::optional<QString>(QStringLiteral("API 키를 넣어 주세요")));
        QCOMPARE(keys.key(TranslationEngine::cloud, CloudProvider::anthropic), std::optional<QString>("sk-ant"));
        if (keychain) {
            const SecretStore::Read read =
                secrets.read(QStringLiteral("app.vesperon.translation"), QStringLiteral("anthropic"));
            QCOMPARE(read.bytes, QByteArray("sk-ant"));
        }
    }

    // A key the keyring refuses reads back as none, not as the key before it.
    void refusedKeyReadsAsNone()
    {
        InMemorySecretStore secrets;
        TranslationKeychain keys(secrets);
        keys.setKey(QStringLiteral("old"), TranslationEngine::deepL, CloudProvider::openAI);
        secrets.failWrites(QStringLiteral("locked"));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^Vesperon: [^\n]*\\(deepl\\): locked$")));
        keys.setKey(QStringLiteral("new"), TranslationEngine::deepL, CloudProvider::openAI);
        QCOMPARE(keys.key(TranslationEngine::deepL, CloudProvider::openAI), std::nullopt);
    }

    // The keyring refuses both the new key and the removal of the old one:
    // the old key still must not be used as if it were the new one.
    void refusedKeyAndRemovalReadAsNone()
    {
        // A keyring that takes nothing: writes and removals both fail, reads work.
        class StuckSecrets final : public SecretStore {
        public:
            InMemorySecretStore items;
            bool stuck = false;
            Read read(const QString& service, const QString& account) override { return items.read(service, account); }
            Outcome write(const QString& service, const QString& account, const QByteArray& bytes) override
            {
                return stuck ? Outcome{false, QStringLiteral("locked")} : items.write(service, account, bytes);
            }
            Outcome remove(const QString& service, const QString& account) override
            {
                return stuck ? Outcome{false, QStringLiteral("locked")} : items.remove(service, account);
            }
        };
        StuckSecrets secrets;
        TranslationKeychain keys(secrets);
        keys.setKey(QStringLiteral("old"), TranslationEngine::cloud, CloudProvider::openAI);
        keys.setKey(QStringLiteral("other"), TranslationEngine::cloud, CloudProvider::anthropic);
        secrets.stuck = true;
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^Vesperon: [^\n]*\\(openAI\\): locked$")));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^Vesperon: [^\n]*\\(openAI\\): locked$")));
        keys.setKey(QStringLiteral("new"), TranslationEngine::cloud, CloudProvider::openAI);
        QCOMPARE(keys.key(TranslationEngine::cloud, CloudProvider::openAI), std::nullopt);
        QCOMPARE(translatorUnavailableReason(TranslationEngine::cloud, CloudProvider::openAI, keys),
                 std::optional<QString>(QStringLiteral("API 키를 넣어 주세요")));
        QCOMPARE(keys.key(TranslationEngine::cloud, CloudProvider::anthropic), std::optional<QString>("other"));
        // Once the keyring takes a key again, the account reads as usual.
        secrets.stuck = false;
        keys.setKey(QStringLiteral("newer"), TranslationEngine::cloud, CloudProvider::openAI);
        QCOMPARE(keys.key(TranslationEngine::cloud, CloudProvider::openAI), std::optional<QString>("newer"));
    }

    void undecodableKeyIsNone()
    {
        InMemorySecretStore secrets;
        QVERIFY(secrets.write(QStringLiteral("app.vesperon.translation"), QStringLiteral("openAI"), "\xff\xfe").ok);
        TranslationKeychain keys(secrets);
        QCOMPARE(keys.key(TranslationEngine::cloud, CloudProvider::openAI), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestTranslationSettings)
#include "tst_TranslationSettings.moc"
