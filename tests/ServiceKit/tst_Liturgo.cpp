/*
 * Exercises the Liturgo client from parsing dates and feeds, through building the address and
 * fetching over HTTP and HTTPS, to storing the connection code. The network tests start a local
 * server, give it a handler, and call fetchNow, which waits for the callback and hands back the
 * Outcome. That Outcome is then checked either for a decoded feed or, through failureText, for the
 * exact message a user would see. Table-driven tests pair a slot with its _data slot, which Qt
 * Test runs first. The default TLS configuration is process-wide state, so it is captured before
 * the first test and put back after each one.
 */
#include <ServiceKit/Playlists/Liturgo.h>

#include <Platform/Settings/SecretStore.h>

#include "../Support/FakeHttpServer.h"
#include "../Support/SlowHttpServer.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QtTest>

using namespace vesperon;
using vesperon::test::FakeHttpServer;
using vesperon::test::HttpRequest;
using vesperon::test::HttpResponse;
using vesperon::test::SlowHttpServer;

namespace {

// Shared by the decoding tests and the fake servers, so a change here reaches many tests. It mixes
// an unknown key, a fractional updatedAt, an explicit null and absent optional fields, and must
// still decode. The "bad date" row finds the startsAt text by its exact spelling.
const QByteArray feedBody = R"({"church":{"id":"c1","name":"새빛교회"},"services":[
 {"id":"s1","name":"주일 예배","startsAt":"2026-03-08T02:00:00Z","updatedAt":1.5,"extra":true,
  "items":[{"position":1,"kind":"song","title":"찬양","note":null,"song":{"id":"g1","title":"은혜","key":"G","arrangement":["1절","후렴"]}},
           {"position":2,"kind":"sermon","title":"말씀","leader":"김목사","minutes":30}]}]})";

// Makes the asynchronous fetch look synchronous by running the event loop until the callback has
// filled the result. If none arrives within 20 seconds the test is marked failed and an Outcome
// with neither feed nor failure comes back.
Liturgo::Outcome fetchNow(QNetworkAccessManager& network, const QString& address, const std::optional<QString>& code,
                          int timeoutMs = Liturgo::requestTimeoutMs, int deadlineMs = Liturgo::requestDeadlineMs)
{
    // Empty means the callback has not run yet, which is what the wait below polls.
    std::optional<Liturgo::Outcome> outcome;
    QObject context;
    Liturgo::fetch(
        network, address, code, &context, [&](Liturgo::Outcome o) { outcome = std::move(o); }, timeoutMs, deadlineMs);
    // On failure the QTRY macro executes a bare return, which would not compile in a function
    // returning Outcome. The lambda confines that return, so control still reaches the last line.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 20000); }();
    return outcome.value_or(Liturgo::Outcome{});
}

// The placeholder keeps "no failure at all" apart from a failure whose description is empty, which
// the 403 row in statuses_data expects.
QString failureText(const Liturgo::Outcome& outcome)
{
    return outcome.failure ? outcome.failure->description() : QStringLiteral("<no failure>");
}

QString certificatePath()
{
    // The macro has to expand to a string literal, since it is joined to the rest of the path at
    // compile time.
    return QStringLiteral(VESPERON_TEST_DATA_DIR "/tls/localhost-cert.pem");
}

QString keyPath()
{
    return QStringLiteral(VESPERON_TEST_DATA_DIR "/tls/localhost-key.pem");
}

} // namespace

class TestLiturgo : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, so the saved configuration is the one no test has touched.
    void initTestCase() { m_systemTls = QSslConfiguration::defaultConfiguration(); }
    // Qt Test calls this after every test function and data row, even a failed one, so the
    // authority added in httpsSuccess cannot leak into another test.
    void cleanup() { QSslConfiguration::setDefaultConfiguration(m_systemTls); }

    // An invalid QDateTime in the expected column means the text must be rejected.
    void parseDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        // The instant all the accepted rows share, apart from their fractions: 11:00 less 9 hours,
        // and 20:30 the evening before plus 5 hours 30 minutes, both give 02:00 UTC on 8 March.
        const QDateTime nineUtc(QDate(2026, 3, 8), QTime(2, 0), Qt::UTC);
        QTest::newRow("Z") << "2026-03-08T02:00:00Z" << nineUtc;
        QTest::newRow("+09:00") << "2026-03-08T11:00:00+09:00" << nineUtc;
        QTest::newRow("-05:30") << "2026-03-07T20:30:00-05:30" << nineUtc;
        QTest::newRow("fraction") << "2026-03-08T02:00:00.250Z" << nineUtc.addMSecs(250);
        // QDateTime holds milliseconds at its finest, so nine digits are accepted but .123456789
        // comes out as 123 ms.
        QTest::newRow("long fraction") << "2026-03-08T02:00:00.123456789Z" << nineUtc.addMSecs(123);
        QTest::newRow("no zone") << "2026-03-08T02:00:00" << QDateTime();
        QTest::newRow("date only") << "2026-03-08" << QDateTime();
        QTest::newRow("space for T") << "2026-03-08 02:00:00Z" << QDateTime();
        QTest::newRow("offset without colon") << "2026-03-08T11:00:00+0900" << QDateTime();
        QTest::newRow("empty fraction") << "2026-03-08T02:00:00.Z" << QDateTime();
        // The shape is right but the day does not exist, so matching the pattern alone is not
        // enough.
        QTest::newRow("30 February") << "2026-02-30T02:00:00Z" << QDateTime();
        // ISO 8601 has allowed 24:00 for the end of a day; here it is refused, not rolled over to
        // 9 March.
        QTest::newRow("hour 24") << "2026-03-08T24:00:00Z" << QDateTime();
        QTest::newRow("trailing text") << "2026-03-08T02:00:00Zx" << QDateTime();
        QTest::newRow("week date") << "2026-W10-7T02:00:00Z" << QDateTime();
    }
    void parseDate()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> parsed = Liturgo::parseDate(text);
        QCOMPARE(parsed.has_value(), expected.isValid());
        // QDateTime equality compares instants, so a value parsed with an offset matches the UTC
        // one.
        if (parsed)
            QCOMPARE(*parsed, expected);
    }

    void readFeed_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodes");
        // Stops inside the open items array. Each row appends one item and then "]}]}", which
        // closes the items, the service, the services and the feed.
        const QByteArray head = R"({"church":{"id":"c","name":"n"},"services":[{"id":"s","name":"n",)"
                                R"("startsAt":"2026-03-08T02:00:00Z","updatedAt":1,"items":[)";
        QTest::newRow("full") << feedBody << true;
        // An explicit null counts the same as an absent key for the optional fields; the next row
        // leaves them out altogether.
        QTest::newRow("optional nulls") << head + R"({"position":1,"kind":"song","title":"t","note":null,)"
                                                  R"("leader":null,"minutes":null,"key":null,"song":null}]}]})"
                                        << true;
        QTest::newRow("optionals missing") << head + R"({"position":1,"kind":"song","title":"t"}]}]})" << true;
        QTest::newRow("no position") << head + R"({"kind":"song","title":"t"}]}]})" << false;
        // Position must be a whole number, whereas updatedAt may have a fraction, as the 1.5 in
        // feedBody shows.
        QTest::newRow("fractional position") << head + R"({"position":1.5,"kind":"song","title":"t"}]}]})" << false;
        // Optional covers absence and null, not another type: one wrong field rejects the whole
        // feed.
        QTest::newRow("note of wrong type")
            << head + R"({"position":1,"kind":"song","title":"t","note":3}]}]})" << false;
        // The song itself may be left out, but once present it needs its own title.
        QTest::newRow("song without title")
            << head + R"({"position":1,"kind":"song","title":"t","song":{"id":"g"}}]}]})" << false;
        QTest::newRow("null church") << QByteArray(R"({"church":null,"services":[]})") << false;
        QTest::newRow("no services") << QByteArray(R"({"church":{"id":"c","name":"n"}})") << false;
        // replace edits in place, so it works on a copy of the constant. The date without a time
        // is one parseDate refuses, and that fails the whole feed.
        QTest::newRow("bad date") << QByteArray(feedBody).replace("2026-03-08T02:00:00Z", "2026-03-08") << false;
        QTest::newRow("not JSON") << QByteArray("<html>") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void readFeed()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, decodes);
        QCOMPARE(Liturgo::readFeed(body).has_value(), decodes);
    }

    void readFeedFields()
    {
        const std::optional<Liturgo::Feed> feed = Liturgo::readFeed(feedBody);
        // QVERIFY returns from the test on failure, which keeps the dereferences below from
        // touching an empty optional. The size checks guard the indexing in the same way.
        QVERIFY(feed);
        QCOMPARE(feed->church.name, QStringLiteral("새빛교회"));
        QCOMPARE(feed->services.size(), 1);
        const Liturgo::Service& service = feed->services[0];
        QCOMPARE(service.items.size(), 2);
        QCOMPARE(service.items[0].song->arrangement, QStringList({QStringLiteral("1절"), QStringLiteral("후렴")}));
        // JSON null has to arrive as an empty optional, not as an empty string.
        QVERIFY(!service.items[0].note);
        QCOMPARE(service.items[1].minutes, std::optional<qint64>(30));
        QCOMPARE(service.items[1].leader, std::optional<QString>(QStringLiteral("김목사")));
    }

    // These rows pin the order of the checks: a missing code is reported first, even beside a good
    // address, and only then is the address judged.
    void addressAndCode_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("failure");
        const QString notConfigured = QStringLiteral("Liturgo 주소와 연결 코드를 넣어 주세요");
        const QString badAddress = QStringLiteral("Liturgo 주소가 올바르지 않습니다");
        QTest::newRow("neither") << ""
                                 << "" << notConfigured;
        QTest::newRow("no code, good address") << "https://liturgo.example"
                                               << "" << notConfigured;
        // Blanks and line breaks are trimmed away, which leaves an empty address.
        QTest::newRow("code, empty address") << "  \n"
                                             << "ltg_x" << badAddress;
        QTest::newRow("bare host") << "liturgo.example"
                                   << "ltg_x" << badAddress;
        QTest::newRow("ftp") << "ftp://liturgo.example"
                             << "ltg_x" << badAddress;
        // The scheme has to match as a whole; beginning with "http" is not enough.
        QTest::newRow("httpx") << "httpx://liturgo.example"
                               << "ltg_x" << badAddress;
        // With a single slash the URL parses as a path and has no host.
        QTest::newRow("no host") << "http:/path"
                                 << "ltg_x" << badAddress;
    }
    void addressAndCode()
    {
        QFETCH(QString, address);
        QFETCH(QString, code);
        QFETCH(QString, failure);
        QNetworkAccessManager network;
        // An empty cell in the code column stands for no code at all, so it is passed as nullopt.
        const Liturgo::Outcome outcome =
            fetchNow(network, address, code.isEmpty() ? std::nullopt : std::optional<QString>(code));
        QCOMPARE(failureText(outcome), failure);
    }

    // The API path is appended to whatever path the address already has, with exactly one slash
    // between them.
    void servicesURL_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("url");
        QTest::newRow("bare") << "https://a.example"
                              << "https://a.example/api/vesperon/services";
        QTest::newRow("slash") << "https://a.example/"
                               << "https://a.example/api/vesperon/services";
        QTest::newRow("path") << "https://a.example/church"
                              << "https://a.example/church/api/vesperon/services";
        QTest::newRow("path slash") << "https://a.example/church/"
                                    << "https://a.example/church/api/vesperon/services";
        // The surrounding blanks go, the scheme becomes lower case and the port is kept.
        QTest::newRow("blanks and line break") << "  HTTP://a.example:8080 \n"
                                               << "http://a.example:8080/api/vesperon/services";
    }
    void servicesURL()
    {
        QFETCH(QString, address);
        QFETCH(QString, url);
        QCOMPARE(Liturgo::servicesURL(address).toString(), url);
    }

    // One GET, the joined path and the bearer as the one header the program sets.
    void fetchSendsOneRequest()
    {
        FakeHttpServer server;
        QVERIFY(server.listening);
        server.handler = [](const HttpRequest&) { return HttpResponse::json(feedBody); };
        QNetworkAccessManager network;
        // The trailing slash and the two blanks check that fetch tidies the address just as
        // servicesURL does.
        const Liturgo::Outcome outcome =
            fetchNow(network, server.url(QStringLiteral("/church/")).toString() + QStringLiteral("  "),
                     QStringLiteral("ltg_abc"));
        QVERIFY2(outcome.feed, qPrintable(failureText(outcome)));
        QCOMPARE(outcome.feed->services[0].name, QStringLiteral("주일 예배"));
        QCOMPARE(server.requests.size(), 1);
        const HttpRequest& request = server.requests[0];
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, QByteArray("/church/api/vesperon/services"));
        // Header names are looked up in lower case, and the list of permitted names below is
        // written that way too.
        QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer ltg_abc"));
        QVERIFY(request.body.isEmpty());
        // Whatever Qt adds itself, the program adds no cookie, no content type, no second credential.
        for (const QByteArray& name : request.headerNames)
            QVERIFY2(QList<QByteArray>(
                         {"host", "authorization", "connection", "accept-encoding", "accept-language", "user-agent"})
                         .contains(name),
                     name.constData());
    }

    void statuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        // When a refusal carries a JSON error, its text is shown as it stands, without the status
        // number.
        QTest::newRow("401 with error") << 401 << QByteArray(R"({"error":"연결 코드가 만료되었습니다"})")
                                        << "연결 코드가 만료되었습니다";
        // An empty error text is still taken as the server's answer; there is no falling back to
        // the message with the number.
        QTest::newRow("403 empty error") << 403 << QByteArray(R"({"error":""})") << "";
        QTest::newRow("500 HTML") << 500 << QByteArray("<html><body>oops</body></html>")
                                  << "Liturgo이 거절했습니다 (500)";
        QTest::newRow("404 no body") << 404 << QByteArray() << "Liturgo이 거절했습니다 (404)";
        // 204 counts as success, so its empty body goes to the decoder and fails there instead of
        // being reported as a refusal.
        QTest::newRow("204") << 204 << QByteArray() << "Liturgo이 알 수 없는 응답을 보냈습니다";
        // The error key is consulted only for refusals; under a 200 this is simply a body that is
        // not a feed.
        QTest::newRow("200 not a feed") << 200 << QByteArray(R"({"error":"x"})")
                                        << "Liturgo이 알 수 없는 응답을 보냈습니다";
    }
    void statuses()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        FakeHttpServer server;
        server.handler = [&](const HttpRequest&) { return HttpResponse::json(body, status); };
        QNetworkAccessManager network;
        QCOMPARE(failureText(fetchNow(network, server.url().toString(), QStringLiteral("ltg_x"))), failure);
    }

    void refused()
    {
        // Listening without naming a port lets the system pick a free one. The probe is destroyed
        // at the end of the block, so nothing is listening there when the request is made.
        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        QNetworkAccessManager network;
        QCOMPARE(failureText(fetchNow(network, QStringLiteral("http://127.0.0.1:%1").arg(port), QStringLiteral("c"))),
                 QStringLiteral("Liturgo에 연결하지 못했습니다: 서버에 연결할 수 없습니다."));
    }

    void timedOut()
    {
        FakeHttpServer server;
        server.handler = [](const HttpRequest&) { return HttpResponse::never(); };
        QNetworkAccessManager network;
        // Only the silence timeout is shortened, to 300 ms; the overall deadline keeps its
        // default.
        QCOMPARE(failureText(fetchNow(network, server.url().toString(), QStringLiteral("c"), 300)),
                 QStringLiteral("Liturgo에 연결하지 못했습니다: 요청한 시간이 초과되었습니다."));
    }

    // A server that is never silent for long, but never done either: the
    // whole request has its deadline, whatever the status says.
    void aTrickleMeetsTheDeadline_data()
    {
        // A success body is read to be decoded and a refusal body for its error text, so both
        // kinds of reading need the deadline.
        QTest::addColumn<int>("status");
        QTest::newRow("success") << 200;
        QTest::newRow("refusal") << 500;
    }

    void aTrickleMeetsTheDeadline()
    {
        QFETCH(int, status);
        SlowHttpServer server;
        QVERIFY(server.listening);
        server.status = status;
        // At one byte every 50 ms this would take about 5000 seconds, so the reply cannot complete
        // first.
        server.contentLength = 100000;
        server.chunk = 1;
        server.intervalMs = 50;
        QNetworkAccessManager network;
        // Gaps of 50 ms stay far below the 800 ms silence timeout, which leaves the 2000 ms
        // deadline to end the request.
        QCOMPARE(failureText(fetchNow(network, server.url().toString(), QStringLiteral("c"), 800, 2000)),
                 QStringLiteral("Liturgo에 연결하지 못했습니다: 요청한 시간이 초과되었습니다."));
        // Bytes kept coming: it was the deadline, not a silence, that ended it.
        QVERIFY(server.sent > 10);
    }

    // A feed that arrives in good time is not cut off by the deadline.
    void aSlowFeedWithinTheDeadline()
    {
        SlowHttpServer server;
        QVERIFY(server.listening);
        // Four bytes at 50 ms each take about 200 ms, inside both the 400 ms timeout and the 5000
        // ms deadline.
        server.contentLength = 4;
        server.chunk = 1;
        server.intervalMs = 50;
        QNetworkAccessManager network;
        // Four spaces are no feed: the answer is read to its end and judged.
        QCOMPARE(failureText(fetchNow(network, server.url().toString(), QStringLiteral("c"), 400, 5000)),
                 QStringLiteral("Liturgo이 알 수 없는 응답을 보냈습니다"));
    }

    // The bearer never follows a redirect to another origin.
    void crossOriginRedirect()
    {
        FakeHttpServer elsewhere;
        // Answers with a valid feed, so a redirect that was followed would show up as a success.
        // It differs from the first server by its port, which is enough to make another origin.
        elsewhere.handler = [](const HttpRequest&) { return HttpResponse::json(feedBody); };
        FakeHttpServer server;
        server.handler = [&](const HttpRequest&) { return HttpResponse::redirect(elsewhere.url()); };
        QNetworkAccessManager network;
        const Liturgo::Outcome outcome = fetchNow(network, server.url().toString(), QStringLiteral("secret"));
        QVERIFY(!outcome.feed);
        QVERIFY(elsewhere.requests.isEmpty());
        // The redirect that was not followed is reported like any other refusal, with its status.
        QCOMPARE(failureText(outcome), QStringLiteral("Liturgo이 거절했습니다 (302)"));
    }

    void sameOriginRedirect()
    {
        FakeHttpServer server;
        // The first request, for the API path, is sent on to /new on the same server, and only
        // there is the feed served. Capturing the server by reference lets the handler build that
        // address.
        server.handler = [&](const HttpRequest& request) {
            return request.target.startsWith("/new") ? HttpResponse::json(feedBody)
                                                     : HttpResponse::redirect(server.url(QStringLiteral("/new")));
        };
        QNetworkAccessManager network;
        const Liturgo::Outcome outcome = fetchNow(network, server.url().toString(), QStringLiteral("secret"));
        QVERIFY2(outcome.feed, qPrintable(failureText(outcome)));
        QCOMPARE(server.requests.size(), 2);
        // Within one origin the bearer has to go along, or the redirected request would arrive
        // without credentials.
        QCOMPARE(server.requests[1].headers.value("authorization"), QByteArray("Bearer secret"));
    }

    void oversizedReply()
    {
        FakeHttpServer server;
        server.handler = [](const HttpRequest&) {
            // Sized from the client's own limit, so the body stays 1024 bytes too long if that
            // limit changes.
            return HttpResponse::json(QByteArray(Liturgo::maximumReplyBytes + 1024, ' '));
        };
        QNetworkAccessManager network;
        QCOMPARE(failureText(fetchNow(network, server.url().toString(), QStringLiteral("c"))),
                 QStringLiteral("Liturgo이 알 수 없는 응답을 보냈습니다"));
    }

    void untrustedCertificate()
    {
        // Given a certificate and key, the server speaks TLS, with a certificate the default
        // configuration does not trust.
        FakeHttpServer server(certificatePath(), keyPath());
        QVERIFY(server.listening);
        server.handler = [](const HttpRequest&) { return HttpResponse::json(feedBody); };
        QNetworkAccessManager network;
        const Liturgo::Outcome outcome = fetchNow(network, server.url().toString(), QStringLiteral("c"));
        QCOMPARE(
            failureText(outcome),
            QStringLiteral("Liturgo에 연결하지 못했습니다: SSL 오류가 발생하여 서버에 보안 연결을 할 수 없습니다."));
        // The handshake fails before any HTTP is sent, so the bearer never reaches the server.
        QVERIFY(server.requests.isEmpty());
    }

    void httpsSuccess()
    {
        QFile certificate(certificatePath());
        QVERIFY(certificate.open(QIODevice::ReadOnly));
        // Extends a copy of the system configuration, so the test certificate is trusted in
        // addition to the usual authorities.
        QSslConfiguration trusting = m_systemTls;
        trusting.addCaCertificates(QSslCertificate::fromData(certificate.readAll(), QSsl::Pem));
        // Has to happen before the fetch, which is given no TLS settings of its own; cleanup
        // undoes it.
        QSslConfiguration::setDefaultConfiguration(trusting);
        FakeHttpServer server(certificatePath(), keyPath());
        server.handler = [](const HttpRequest&) { return HttpResponse::json(feedBody); };
        QNetworkAccessManager network;
        const Liturgo::Outcome outcome = fetchNow(network, server.url().toString(), QStringLiteral("c"));
        QVERIFY2(outcome.feed, qPrintable(failureText(outcome)));
        QCOMPARE(server.requests.size(), 1);
    }

    void code_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("read");
        // The three escaped bytes are the UTF-8 form of the one Korean syllable in the expected
        // text.
        QTest::newRow("UTF-8") << QByteArray("ltg_\xea\xb0\x80") << QStringLiteral("ltg_가");
        // The byte 0xff cannot occur in UTF-8, and the null string here means that no code must be
        // read.
        QTest::newRow("not UTF-8") << QByteArray("ltg_\xff") << QString();
    }
    void code()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, read);
        InMemorySecretStore secrets;
        QVERIFY(!Liturgo::readCode(secrets));
        // Writes the raw bytes past saveCode, under the same service and account names readCode
        // looks up.
        QVERIFY(secrets.write(QStringLiteral("app.vesperon.liturgo"), QStringLiteral("church-token"), stored).ok);
        QCOMPARE(Liturgo::readCode(secrets).value_or(QString()), read);
        // Needed beside the line above, where value_or makes an absent code and an empty one look
        // alike.
        QCOMPARE(Liturgo::readCode(secrets).has_value(), !read.isEmpty());
    }

    // saveCode returns an empty string on success and otherwise the store's own message. A refused
    // write must leave the earlier code readable.
    void saveCodeReportsRefusal()
    {
        InMemorySecretStore secrets;
        QCOMPARE(Liturgo::saveCode(secrets, QStringLiteral("old")), QString());
        secrets.failWrites(QStringLiteral("locked"));
        QCOMPARE(Liturgo::saveCode(secrets, QStringLiteral("new")), QStringLiteral("locked"));
        QCOMPARE(Liturgo::readCode(secrets), std::optional<QString>(QStringLiteral("old")));
    }

private:
    QSslConfiguration m_systemTls;
};

// Supplies a main with a QCoreApplication, which gives the network tests an event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestLiturgo)
#include "tst_Liturgo.moc"
