// The caption controller's translation as the program wires it: keys from
// the key store, the translator of the chosen engine and provider (DeepL
// against a service on 127.0.0.1, or one the test answers by hand), the
// ordered queue between them, and what reaches the controller: translations
// in line order on the lines, the caption and the translated caption file,
// and each failure as the Korean status.
#include "CaptionFakes.h"

#include <CaptionKit/DeepLTranslator.h>
#include <CaptionKit/QueuedTranslationPort.h>
#include <CaptionKit/SermonCaptionController.h>
#include <CaptionKit/TranslationKeyStoring.h>
#include <Platform/Json/JsonValue.h>
#include <Platform/Settings/Settings.h>
#include <Support/FakeHttpServer.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using namespace vesperon;
using namespace vesperon::test;

using Phase = SermonCaptionController::Phase;

namespace {

// Every translation the test answers by hand, with what it was made for.
class HandTranslator final : public SermonTranslating {
public:
    struct Call {
        QString text;
        QString language;
        std::function<void(TranslationResult)> done;
    };

    Cancel translate(const QString& text, const TranslationLanguage& language,
                     std::function<void(TranslationResult)> done) override
    {
        calls->push_back({text, language.code, std::move(done)});
        return [] {};
    }

    std::shared_ptr<std::vector<Call>> calls = std::make_shared<std::vector<Call>>();
};

struct Made {
    TranslationEngine engine;
    CloudProvider provider;
    QString key;
    int requestTimeoutMs;
};

// A controller with the real port over an in-memory key store; the
// translators are made by `make`, and every one made is recorded.
struct Fixture {
    explicit Fixture(std::function<std::shared_ptr<SermonTranslating>(const Made&)> make)
    {
        controller.setClock([this] { return now; });
        controller.setTranscriptFolder(folder.filePath(QStringLiteral("설교 자막")));
        controller.setTranscriberFactory([this] {
            transcriber = std::make_shared<ManualTranscriber>();
            return transcriber;
        });
        auto made = std::make_unique<QueuedTranslationPort>(keys);
        port = made.get();
        port->setTranslatorFactory([this, make = std::move(make)](TranslationEngine engine, CloudProvider provider,
                                                                  const QString& key, int requestTimeoutMs) {
            translators.append({engine, provider, key, requestTimeoutMs});
            return make(translators.last());
        });
        controller.setTranslationPort(std::move(made));
        controller.setSink(&sink);
    }
    ~Fixture() { controller.setSink(nullptr); }

    void listen()
    {
        controller.start();
        transcriber->finishStart();
        QTRY_COMPARE(controller.phase(), Phase::listening());
    }
    void say(const QString& text, double after = 1)
    {
        now = now.addMSecs(qint64(after * 1000));
        transcriber->send(CaptionEvent::text(text, true));
        QCoreApplication::processEvents();
    }

    QTemporaryDir folder;
    QDateTime now = QDateTime(QDate(2025, 3, 2), QTime(11, 5), QTimeZone::utc());
    std::shared_ptr<InMemoryKeyStore> keys = std::make_shared<InMemoryKeyStore>();
    SermonCaptionController controller;
    QueuedTranslationPort* port = nullptr;
    RecordingSink sink;
    std::shared_ptr<ManualTranscriber> transcriber;
    QList<Made> translators;
};

void answer(HandTranslator::Call& call, const TranslationResult& result)
{
    call.done(result);
    QCoreApplication::processEvents();
}

} // namespace

class TestQueuedTranslationPort : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    void init() { QVERIFY(test::removeCaptionSettings()); }

    // The whole way through DeepL: no key, nothing is sent and the status
    // asks for one; the key typed with spaces goes to the service trimmed;
    // the translation lands on the line, the caption and the file.
    void deepLOverTheNetwork()
    {
        FakeHttpServer server;
        QVERIFY(server.listening);
        server.handler = [](const HttpRequest& request) {
            const std::optional<JsonValue> body = JsonValue::parseObject(request.body);
            const JsonValue* text = body ? body->find("text") : nullptr;
            const QString korean = text && text->type() == JsonValue::Type::array && !text->array().empty() &&
                                           text->array().front().type() == JsonValue::Type::string
                                       ? text->array().front().string()
                                       : QString();
            return HttpResponse::json(korean == QStringLiteral("은혜가 넘칩니다")
                                          ? QByteArray(R"({"translations":[{"text":"Grace overflows."}]})")
                                          : QByteArray(R"({"translations":[{"text":"Amen."}]})"));
        };
        QNetworkAccessManager network;
        Fixture f([&](const Made& made) {
            return std::make_shared<DeepLTranslator>(made.key, network, server.url(), made.requestTimeoutMs);
        });
        f.controller.setTranslates(true);
        QCOMPARE(f.controller.translationStatus(), std::optional<QString>(QStringLiteral("API 키를 넣어 주세요")));
        QVERIFY(!f.controller.hasKey());
        f.listen();
        f.say(QStringLiteral("시작합니다"));
        QTest::qWait(50);
        QVERIFY(server.requests.isEmpty());

        f.controller.setKey(QStringLiteral("  abc:fx\n"));
        QCOMPARE(f.keys->key(TranslationEngine::deepL, CloudProvider::openAI), std::optional<QString>("abc:fx"));
        QVERIFY(f.controller.hasKey());
        QCOMPARE(f.controller.translationStatus(), std::nullopt);
        f.say(QStringLiteral("은혜가 넘칩니다"));
        QTRY_COMPARE(f.controller.translations().value(1), QStringLiteral("Grace overflows."));
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests.first().headers.value("authorization"), QByteArray("DeepL-Auth-Key abc:fx"));
        QCOMPARE(f.controller.lines().at(1).translation, std::optional<QString>("Grace overflows."));
        QCOMPARE(f.controller.lines().at(0).translation, std::nullopt);
        // The newest Korean line (both sentences fit on it) over the translation.
        QCOMPARE(f.controller.caption(), QStringLiteral("시작합니다 은혜가 넘칩니다\nGrace overflows."));
        QCOMPARE(f.sink.captions.last(), f.controller.caption());

        const QStringList files =
            f.controller.exportCaptionFiles(std::nullopt, QDateTime(QDate(2025, 3, 2), QTime(12, 10)), 0);
        QCOMPARE(files.size(), 2);
        QCOMPARE(QFileInfo(files.last()).fileName(), QStringLiteral("설교 자막 2025-03-02 12.10 (영어).srt"));
        QFile translated(files.last());
        QVERIFY(translated.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(translated.readAll()),
                 QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nGrace overflows.\n"));
    }

    // What the service answers becomes the status in Korean; a refused key is
    // asked once per line, a busy service once more after the pause.
    void serviceFailuresBecomeTheStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("requests");
        QTest::newRow("403") << 403 << QStringLiteral("API 키가 거절됐습니다") << 1;
        QTest::newRow("456") << 456 << QStringLiteral("번역 사용량이 초과됐습니다") << 2;
        QTest::newRow("500") << 500 << QStringLiteral("번역 응답을 읽지 못했습니다") << 2;
    }
    void serviceFailuresBecomeTheStatus()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(int, requests);
        FakeHttpServer server;
        QVERIFY(server.listening);
        server.handler = [status](const HttpRequest&) { return HttpResponse::json("{}", status); };
        QNetworkAccessManager network;
        Fixture f([&](const Made& made) {
            return std::make_shared<DeepLTranslator>(made.key, network, server.url(), made.requestTimeoutMs);
        });
        f.keys->setKey(QStringLiteral("abc"), TranslationEngine::deepL, CloudProvider::openAI);
        f.controller.setTranslates(true);
        f.listen();
        f.say(QStringLiteral("말씀을 읽겠습니다"));
        QTRY_COMPARE(f.controller.translationStatus(), std::optional<QString>(message));
        QTest::qWait(400);
        QCOMPARE(server.requests.size(), requests);
        QVERIFY(f.controller.translations().isEmpty());
        QCOMPARE(f.controller.caption(), QStringLiteral("말씀을 읽겠습니다"));
    }

    // A service that never answers: the queue's limit decides, not the
    // request's own time-out, and the one retry is made before giving up.
    void silentServiceIsSkippedByTheQueue()
    {
        FakeHttpServer server;
        QVERIFY(server.listening);
        server.handler = [](const HttpRequest&) { return HttpResponse::never(); };
        QNetworkAccessManager network;
        Fixture f([&](const Made& made) {
            return std::make_shared<DeepLTranslator>(made.key, network, server.url(), made.requestTimeoutMs);
        });
        f.port->setAttemptLimit(0.3);
        f.keys->setKey(QStringLiteral("abc"), TranslationEngine::deepL, CloudProvider::openAI);
        f.controller.setTranslates(true);
        QCOMPARE(f.translators.last().requestTimeoutMs, 2300);
        f.listen();
        f.say(QStringLiteral("기도하겠습니다"));
        QTRY_COMPARE_WITH_TIMEOUT(f.controller.translationStatus(),
                                  std::optional<QString>(QStringLiteral("번역이 늦어 건너뛰었습니다")), 5000);
        QTRY_COMPARE(server.requests.size(), 2);
    }

    // The key of the chosen engine and provider is the one the translator
    // gets; the two chat-model providers keep their own keys.
    void translatorFollowsEngineProviderAndKey()
    {
        Fixture f([](const Made&) { return std::make_shared<HandTranslator>(); });
        f.keys->setKey(QStringLiteral("deepl-key"), TranslationEngine::deepL, CloudProvider::openAI);
        f.keys->setKey(QStringLiteral("sk-openai"), TranslationEngine::cloud, CloudProvider::openAI);
        f.controller.setTranslates(true);
        f.controller.setTranslationEngine(TranslationEngine::cloud);
        QCOMPARE(f.controller.translationStatus(), std::nullopt);
        f.controller.setCloudProvider(CloudProvider::anthropic);
        QCOMPARE(f.controller.translationStatus(), std::optional<QString>(QStringLiteral("API 키를 넣어 주세요")));
        QVERIFY(!f.controller.hasKey());
        f.controller.setKey(QStringLiteral("sk-ant"));
        QCOMPARE(f.keys->key(TranslationEngine::cloud, CloudProvider::openAI), std::optional<QString>("sk-openai"));

        QVERIFY(f.controller.hasKey());
        QCOMPARE(f.controller.translationStatus(), std::nullopt);

        // Nothing was made for Anthropic before its key was saved.
        QList<std::tuple<TranslationEngine, CloudProvider, QString>> seen;
        for (const Made& made : f.translators)
            seen.append({made.engine, made.provider, made.key});
        QCOMPARE(seen, (QList<std::tuple<TranslationEngine, CloudProvider, QString>>{
                           {TranslationEngine::deepL, CloudProvider::openAI, QStringLiteral("deepl-key")},
                           {TranslationEngine::cloud, CloudProvider::openAI, QStringLiteral("sk-openai")},
                           {TranslationEngine::cloud, CloudProvider::anthropic, QStringLiteral("sk-ant")}}));

        // Only spaces: the key goes, and with it the translator.
        f.controller.setKey(QStringLiteral("  \n"));
        QCOMPARE(f.keys->key(TranslationEngine::cloud, CloudProvider::anthropic), std::nullopt);
        QCOMPARE(f.keys->key(TranslationEngine::cloud, CloudProvider::openAI), std::optional<QString>("sk-openai"));
        QCOMPARE(f.controller.translationStatus(), std::optional<QString>(QStringLiteral("API 키를 넣어 주세요")));
        QVERIFY(!f.port->queue().hasTranslator());
    }

    // Answers out of turn reach the controller in line order; a change of
    // language drops what is under way, and the lines after it are
    // translated into the new language.
    void orderAndLanguageChange()
    {
        auto translator = std::make_shared<HandTranslator>();
        Fixture f([translator](const Made&) { return translator; });
        f.keys->setKey(QStringLiteral("abc"), TranslationEngine::deepL, CloudProvider::openAI);
        f.controller.setTranslates(true);
        f.controller.setCaptionDisplay(CaptionDisplay::translationOnly);
        f.listen();
        f.say(QStringLiteral("첫째"));
        f.say(QStringLiteral("둘째"));
        std::vector<HandTranslator::Call>& calls = *translator->calls;
        QCOMPARE(calls.size(), size_t(2));
        answer(calls[1], QStringLiteral("Second"));
        QVERIFY(f.controller.translations().isEmpty());
        QCOMPARE(f.controller.caption(), QString());
        answer(calls[0], QStringLiteral("First"));
        QCOMPARE(f.controller.translations().value(0), QStringLiteral("First"));
        QCOMPARE(f.controller.translations().value(1), QStringLiteral("Second"));
        QCOMPARE(f.controller.caption(), QStringLiteral("Second"));
        QCOMPARE(f.sink.captions.mid(f.sink.captions.size() - 2), (QStringList{"First", "Second"}));

        f.say(QStringLiteral("셋째"));
        QCOMPARE(calls.size(), size_t(3));
        f.controller.setTranslationLanguage(TranslationLanguage::named(QStringLiteral("ja")));
        QCOMPARE(Settings::value(QStringLiteral("sermonTranslationLanguage")).toString(), QStringLiteral("ja"));
        answer(calls[2], QStringLiteral("Third"));
        QVERIFY(!f.controller.translations().contains(2));
        f.say(QStringLiteral("넷째"));
        QCOMPARE(calls.size(), size_t(4));
        QCOMPARE(calls[3].language, QStringLiteral("ja"));
        answer(calls[3], QStringLiteral("四番目"));
        QCOMPARE(f.controller.translations().value(3), QStringLiteral("四番目"));
        QCOMPARE(f.controller.caption(), QStringLiteral("四番目"));
    }

    // Speech that outruns translation: the oldest waiting line is dropped with
    // one status, and the rest still arrive in order.
    void burstDropsTheOldestWaitingLine()
    {
        auto translator = std::make_shared<HandTranslator>();
        Fixture f([translator](const Made&) { return translator; });
        f.keys->setKey(QStringLiteral("abc"), TranslationEngine::deepL, CloudProvider::openAI);
        f.controller.setTranslates(true);
        f.listen();
        for (int i = 0; i < 7; ++i)
            f.say(QStringLiteral("문장 %1").arg(i));
        QCOMPARE(f.controller.translationStatus(),
                 std::optional<QString>(QStringLiteral("번역이 늦어 건너뛰었습니다")));
        std::vector<HandTranslator::Call>& calls = *translator->calls;
        for (size_t i = 0; i < calls.size(); ++i) {
            answer(calls[i], QStringLiteral("Sentence ") + calls[i].text.section(QLatin1Char(' '), -1));
            QCOMPARE(f.controller.translationStatus(), std::nullopt);
        }
        QCOMPARE(calls.size(), size_t(6));
        QList<int> translated = f.controller.translations().keys();
        std::sort(translated.begin(), translated.end());
        QCOMPARE(translated, (QList<int>{0, 1, 3, 4, 5, 6}));
        QCOMPARE(f.controller.translation(), QStringLiteral("Sentence 6"));
    }
};

QTEST_GUILESS_MAIN(TestQueuedTranslationPort)
#include "tst_QueuedTranslationPort.moc"
