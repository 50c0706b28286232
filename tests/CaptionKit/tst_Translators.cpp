// DeepL and the chat-model translators against a fake service on 127.0.0.1
// that records what it receives: the requests byte for byte where it matters,
// every status and reply shape and the failure it gives, keys sent nowhere
// else; and the cleaning of raw translations.
#include <CaptionKit/CloudTranslator.h>
#include <CaptionKit/DeepLTranslator.h>
#include <CaptionKit/TranslationCleaning.h>

#include <Platform/Json/JsonValue.h>
#include <Support/FakeHttpServer.h>

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QtTest>

using namespace vesperon;
using vesperon::test::FakeHttpServer;
using vesperon::test::HttpRequest;
using vesperon::test::HttpResponse;

namespace {

const QString expectedPromptTail =
    QStringLiteral(", sentence by sentence, for live captions shown during the service.\n\n"
                   "Reply with the translation only. No notes, no explanations, no quotation marks, no romanisation, "
                   "no repetition of the Korean.\n\n"
                   "Use ordinary church wording: Bible book names and verse references in their usual form "
                   "(요한복음 3장 16절 \u2192 John 3:16), 성령 \u2192 the Holy Spirit, 은혜 \u2192 grace, 성도 \u2192 "
                   "the congregation, 말씀 \u2192 the word or the passage as it fits.\n\n"
                   "Keep it short and speakable \u2014 one sentence out for one sentence in. If a sentence is cut off "
                   "mid-thought, translate what is there rather than finishing it yourself.");

enum class Service { deepL, openAI, anthropic };

std::unique_ptr<SermonTranslating> make(Service service, const QString& key, QNetworkAccessManager& network,
                                        const QUrl& origin, int timeoutMs = 5000)
{
    switch (service) {
    case Service::deepL:
        return std::make_unique<DeepLTranslator>(key, network, origin, timeoutMs);
    case Service::openAI:
        return std::make_unique<CloudTranslator>(CloudProvider::openAI, key, network, origin, timeoutMs);
    case Service::anthropic:
        break;
    }
    return std::make_unique<CloudTranslator>(CloudProvider::anthropic, key, network, origin, timeoutMs);
}

QString describe(const TranslationResult& result)
{
    if (const QString* text = std::get_if<QString>(&result))
        return QStringLiteral("ok:") + *text;
    return std::get<TranslationFailure>(result).message();
}

QString translateNow(SermonTranslating& translator, const QString& text = QStringLiteral("은혜가 넘칩니다"),
                     const TranslationLanguage& language = TranslationLanguage::named(QStringLiteral("zh-Hans")))
{
    std::optional<TranslationResult> result;
    bool inside = true;
    translator.translate(text, language, [&](TranslationResult r) {
        QVERIFY2(!inside, "answered inside translate()");
        result = std::move(r);
    });
    inside = false;
    [&] { QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 15000); }();
    return result ? describe(*result) : QStringLiteral("<none>");
}

const JsonValue& member(const JsonValue& object, std::string_view key)
{
    static const JsonValue none;
    const JsonValue* value = object.find(key);
    return value ? *value : none;
}

} // namespace

Q_DECLARE_METATYPE(Service)

class TestTranslators : public QObject {
    Q_OBJECT

private slots:
    void deepLRequest()
    {
        FakeHttpServer server;
        server.handler = [](const HttpRequest&) { return HttpResponse::json(R"({"translations":[{"text":"恩典"}]})"); };
        QNetworkAccessManager network;
        DeepLTranslator translator(QStringLiteral("abc:fx"), network, server.url());
        QCOMPARE(translateNow(translator), QStringLiteral("ok:恩典"));
        QCOMPARE(server.requests.size(), 1);
        const HttpRequest& request = server.requests[0];
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/v2/translate"));
        QCOMPARE(request.headers.value("authorization"), QByteArray("DeepL-Auth-Key abc:fx"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        const JsonValue body = JsonValue::parse(request.body);
        QCOMPARE(body.object().size(), size_t(3));
        QCOMPARE(member(body, "text").array().size(), size_t(1));
        QCOMPARE(member(body, "text").array()[0].string(), QStringLiteral("은혜가 넘칩니다"));
        QCOMPARE(member(body, "source_lang").string(), QStringLiteral("KO"));
        QCOMPARE(member(body, "target_lang").string(), QStringLiteral("ZH"));
    }

    void deepLHost_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("url");
        QTest::newRow("free") << "k-123:fx"
                              << "https://api-free.deepl.com/v2/translate";
        QTest::newRow("paid") << "k-123"
                              << "https://api.deepl.com/v2/translate";
        QTest::newRow(":fx not at the end") << "k:fx-1"
                                            << "https://api.deepl.com/v2/translate";
    }
    void deepLHost()
    {
        QFETCH(QString, key);
        QFETCH(QString, url);
        QCOMPARE(DeepLTranslator::endpoint(key).toString(), url);
    }

    // The program's own translators, with no address of the test's: their
    // requests leave for the services' published hosts over TLS. A proxy on
    // 127.0.0.1 sees only the tunnel asked for, host and port, never the key.
    void publishedHosts_data()
    {
        QTest::addColumn<Service>("service");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("tunnel");
        QTest::newRow("DeepL free key") << Service::deepL << "k-123:fx" << QByteArray("api-free.deepl.com:443");
        QTest::newRow("DeepL paid key") << Service::deepL << "k-123" << QByteArray("api.deepl.com:443");
        QTest::newRow("DeepL :fx inside") << Service::deepL << "k:fx-1" << QByteArray("api.deepl.com:443");
        QTest::newRow("OpenAI") << Service::openAI << "sk-1" << QByteArray("api.openai.com:443");
        QTest::newRow("Anthropic") << Service::anthropic << "sk-1" << QByteArray("api.anthropic.com:443");
    }
    void publishedHosts()
    {
        QFETCH(Service, service);
        QFETCH(QString, key);
        QFETCH(QByteArray, tunnel);
        FakeHttpServer proxy;
        proxy.handler = [](const HttpRequest&) { return HttpResponse::json({}, 403); };
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.url().port()));
        std::unique_ptr<SermonTranslating> translator;
        switch (service) {
        case Service::deepL:
            translator = std::make_unique<DeepLTranslator>(key, network);
            break;
        case Service::openAI:
            translator = std::make_unique<CloudTranslator>(CloudProvider::openAI, key, network);
            break;
        case Service::anthropic:
            translator = std::make_unique<CloudTranslator>(CloudProvider::anthropic, key, network);
            break;
        }
        QCOMPARE(translateNow(*translator), QStringLiteral("번역 서버에 연결하지 못했습니다"));
        QCOMPARE(proxy.requests.size(), 1);
        const HttpRequest& request = proxy.requests[0];
        QCOMPARE(request.method, QByteArray("CONNECT"));
        QCOMPARE(request.target, tunnel);
        QVERIFY(request.body.isEmpty());
        for (const QByteArray& name : request.headerNames)
            QVERIFY2(!request.headers.value(name).contains(key.toUtf8()), name.constData());
    }

    void chatRequests_data()
    {
        QTest::addColumn<Service>("service");
        QTest::newRow("OpenAI") << Service::openAI;
        QTest::newRow("Anthropic") << Service::anthropic;
    }
    void chatRequests()
    {
        QFETCH(Service, service);
        FakeHttpServer server;
        server.handler = [&](const HttpRequest&) {
            return HttpResponse::json(service == Service::openAI
                                          ? R"({"choices":[{"message":{"content":"Grace abounds."}}]})"
                                          : R"({"content":[{"type":"text","text":"Grace abounds."}]})");
        };
        QNetworkAccessManager network;
        const auto translator = make(service, QStringLiteral("sk-키"), network, server.url());
        QCOMPARE(translateNow(*translator), QStringLiteral("ok:Grace abounds."));
        QCOMPARE(server.requests.size(), 1);
        const HttpRequest& request = server.requests[0];
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        const QString prompt =
            QStringLiteral("You translate a Korean Protestant church sermon into Simplified Chinese") +
            expectedPromptTail;
        const JsonValue body = JsonValue::parse(request.body);
        QCOMPARE(member(body, "temperature").number().value, 0.2);
        QVERIFY(!member(body, "temperature").number().integer);
        QCOMPARE(member(body, "max_tokens").number().integer, std::optional<qint64>(300));
        const JsonValue::Array& messages = member(body, "messages").array();
        if (service == Service::openAI) {
            QCOMPARE(request.target, QByteArray("/v1/chat/completions"));
            QCOMPARE(request.headers.value("authorization"), QString("Bearer sk-키").toUtf8());
            QVERIFY(!request.headers.contains("x-api-key"));
            QCOMPARE(member(body, "model").string(), QStringLiteral("gpt-4.1-mini"));
            QCOMPARE(body.object().size(), size_t(4));
            QCOMPARE(messages.size(), size_t(2));
            QCOMPARE(member(messages[0], "role").string(), QStringLiteral("system"));
            QCOMPARE(member(messages[0], "content").string(), prompt);
        } else {
            QCOMPARE(request.target, QByteArray("/v1/messages"));
            QCOMPARE(request.headers.value("x-api-key"), QString("sk-키").toUtf8());
            QCOMPARE(request.headers.value("anthropic-version"), QByteArray("2023-06-01"));
            QVERIFY(!request.headers.contains("authorization"));
            QCOMPARE(member(body, "model").string(), QStringLiteral("claude-haiku-4-5"));
            QCOMPARE(member(body, "system").string(), prompt);
            QCOMPARE(body.object().size(), size_t(5));
            QCOMPARE(messages.size(), size_t(1));
        }
        QCOMPARE(member(messages.back(), "role").string(), QStringLiteral("user"));
        QCOMPARE(member(messages.back(), "content").string(), QStringLiteral("은혜가 넘칩니다"));
    }

    void endpoints()
    {
        QCOMPARE(CloudTranslator::endpoint(CloudProvider::openAI).toString(),
                 QStringLiteral("https://api.openai.com/v1/chat/completions"));
        QCOMPARE(CloudTranslator::endpoint(CloudProvider::anthropic).toString(),
                 QStringLiteral("https://api.anthropic.com/v1/messages"));
        QVERIFY(CloudTranslator::prompt(TranslationLanguage::english())
                    .startsWith(QStringLiteral("You translate a Korean Protestant church sermon into English, ")));
    }

    void answers_data()
    {
        QTest::addColumn<Service>("service");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result");
        const QString rejected = QStringLiteral("API 키가 거절됐습니다");
        const QString quota = QStringLiteral("번역 사용량이 초과됐습니다");
        const QString unreadable = QStringLiteral("번역 응답을 읽지 못했습니다");
        const QList<std::pair<Service, QByteArray>> services{
            {Service::deepL, "DeepL"}, {Service::openAI, "OpenAI"}, {Service::anthropic, "Anthropic"}};
        for (const std::pair<Service, QByteArray>& each : services) {
            const Service service = each.first;
            const QByteArray& tag = each.second;
            QTest::newRow(tag + " 401") << service << 401 << QByteArray("{}") << rejected;
            QTest::newRow(tag + " 403") << service << 403 << QByteArray() << rejected;
            QTest::newRow(tag + " 429") << service << 429 << QByteArray() << quota;
            QTest::newRow(tag + " 456") << service << 456 << QByteArray()
                                        << (service == Service::deepL ? quota : unreadable);
            QTest::newRow(tag + " 500") << service << 500 << QByteArray("<html>") << unreadable;
            QTest::newRow(tag + " 302") << service << 302 << QByteArray() << unreadable;
            QTest::newRow(tag + " 200 not JSON") << service << 200 << QByteArray("<html>") << unreadable;
            QTest::newRow(tag + " 200 empty object") << service << 200 << QByteArray("{}") << unreadable;
        }
        QTest::newRow("DeepL no translations")
            << Service::deepL << 200 << QByteArray(R"({"translations":[]})") << unreadable;
        QTest::newRow("DeepL element without text")
            << Service::deepL << 200 << QByteArray(R"({"translations":[{"text":"a"},{}]})") << unreadable;
        QTest::newRow("DeepL only a label")
            << Service::deepL << 200 << QByteArray(R"({"translations":[{"text":"Translation:"}]})") << unreadable;
        QTest::newRow("DeepL cleaned") << Service::deepL << 201
                                       << QByteArray("{\"translations\":[{\"text\":\" \\\"Grace\\\" \"}]}")
                                       << "ok:Grace";
        QTest::newRow("OpenAI null content")
            << Service::openAI << 200 << QByteArray(R"({"choices":[{"message":{"content":null}}]})") << unreadable;
        QTest::newRow("OpenAI no choices") << Service::openAI << 200 << QByteArray(R"({"choices":[]})") << unreadable;
        QTest::newRow("OpenAI choice without message")
            << Service::openAI << 200 << QByteArray(R"({"choices":[{"message":{"content":"a"}},{}]})") << unreadable;
        QTest::newRow("Anthropic text in the second block")
            << Service::anthropic << 200 << QByteArray(R"({"content":[{"type":"tool_use"},{"text":"Amen."}]})")
            << "ok:Amen.";
        QTest::newRow("Anthropic no text")
            << Service::anthropic << 200 << QByteArray(R"({"content":[{"type":"tool_use"}]})") << unreadable;
    }
    void answers()
    {
        QFETCH(Service, service);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        FakeHttpServer server;
        server.handler = [&](const HttpRequest&) {
            HttpResponse response = HttpResponse::json(body, status);
            if (status == 302)
                response.headers.append(std::pair<QByteArray, QByteArray>("Location", "http://127.0.0.1:1/elsewhere"));
            return response;
        };
        QNetworkAccessManager network;
        const auto translator = make(service, QStringLiteral("key"), network, server.url());
        QCOMPARE(translateNow(*translator), result);
        QCOMPARE(server.requests.size(), 1);
    }

    // A redirect is not followed: the key never reaches the other host.
    void redirectKeepsTheKeyHome_data()
    {
        QTest::addColumn<Service>("service");
        QTest::addColumn<int>("status");
        QTest::newRow("DeepL 307") << Service::deepL << 307;
        QTest::newRow("OpenAI 308") << Service::openAI << 308;
        QTest::newRow("Anthropic 301") << Service::anthropic << 301;
    }
    void redirectKeepsTheKeyHome()
    {
        QFETCH(Service, service);
        QFETCH(int, status);
        FakeHttpServer elsewhere;
        elsewhere.handler = [](const HttpRequest&) { return HttpResponse::json(R"({"translations":[{"text":"x"}]})"); };
        FakeHttpServer server;
        server.handler = [&](const HttpRequest& request) {
            return HttpResponse::redirect(elsewhere.url(QString::fromUtf8(request.target)), status);
        };
        QNetworkAccessManager network;
        const auto translator = make(service, QStringLiteral("secret"), network, server.url());
        QCOMPARE(translateNow(*translator), QStringLiteral("번역 응답을 읽지 못했습니다"));
        QCOMPARE(server.requests.size(), 1);
        QTest::qWait(100);
        QVERIFY(elsewhere.requests.isEmpty());
    }

    void emptyKeySendsNothing_data() { chatRequests_data(); }
    void emptyKeySendsNothing()
    {
        QFETCH(Service, service);
        for (const Service each : {service, Service::deepL}) {
            FakeHttpServer server;
            QNetworkAccessManager network;
            const auto translator = make(each, QString(), network, server.url());
            QCOMPARE(translateNow(*translator), QStringLiteral("API 키를 넣어 주세요"));
            QTest::qWait(50);
            QVERIFY(server.requests.isEmpty());
        }
    }

    void unreachable()
    {
        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        QNetworkAccessManager network;
        CloudTranslator translator(CloudProvider::openAI, QStringLiteral("k"), network,
                                   QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
        QCOMPARE(translateNow(translator), QStringLiteral("번역 서버에 연결하지 못했습니다"));
    }

    // The request's own limit, for a service that never answers.
    void requestTimeOut()
    {
        FakeHttpServer server;
        server.handler = [](const HttpRequest&) { return HttpResponse::never(); };
        QNetworkAccessManager network;
        DeepLTranslator translator(QStringLiteral("k"), network, server.url(), 300);
        QCOMPARE(translateNow(translator), QStringLiteral("번역 서버에 연결하지 못했습니다"));
        QVERIFY(OnlineTranslation::requestTimeoutMs(4.0) > 4000);
        QCOMPARE(OnlineTranslation::defaultRequestTimeoutMs, OnlineTranslation::requestTimeoutMs(4.0));
    }

    // Cancelled: the request is stopped and the answer never reported.
    void cancel()
    {
        FakeHttpServer server;
        server.handler = [](const HttpRequest&) { return HttpResponse::never(); };
        QNetworkAccessManager network;
        CloudTranslator translator(CloudProvider::anthropic, QStringLiteral("k"), network, server.url());
        bool answered = false;
        const SermonTranslating::Cancel cancel = translator.translate(
            QStringLiteral("말씀"), TranslationLanguage::english(), [&](const TranslationResult&) { answered = true; });
        QTRY_COMPARE(server.requests.size(), 1);
        cancel();
        QTest::qWait(200);
        QVERIFY(!answered);
    }

    void cleaning_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("clean");
        QTest::newRow("label then quotes") << "Translation: \"Grace abounds.\""
                                           << "Grace abounds.";
        QTest::newRow("label in other case") << "TRANSLATION:\tAmen"
                                             << "Amen";
        QTest::newRow("Korean label") << "번역: 아멘"
                                      << "아멘";
        QTest::newRow("first label then third") << "Translation: English: Amen"
                                                << "Amen";
        QTest::newRow("third label then first") << "English: Translation: Amen"
                                                << "Translation: Amen";
        QTest::newRow("two lines with an empty one") << "Grace\n\nabounds"
                                                     << "Grace abounds";
        QTest::newRow("CRLF and separators") << "a\r\nb\u2028c\u0085d\u000be"
                                             << "a b c d e";
        QTest::newRow("only a label") << "Translation:"
                                      << "";
        QTest::newRow("curly quotes stay") << "\u201cGrace\u201d"
                                           << "\u201cGrace\u201d";
        QTest::newRow("one quote stays") << "\""
                                         << "\"";
        QTest::newRow("two quotes") << "\"\""
                                    << "";
        QTest::newRow("blank around") << "  \n Amen \n "
                                      << "Amen";
        QTest::newRow("line break after label kept as a break") << "Translation:\nAmen"
                                                                << "Amen";
    }
    void cleaning()
    {
        QFETCH(QString, raw);
        QFETCH(QString, clean);
        QCOMPARE(cleanTranslation(raw), clean);
    }
};

QTEST_GUILESS_MAIN(TestTranslators)
#include "tst_Translators.moc"
