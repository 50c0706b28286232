/*
 * Exercises a phone remote on top of a fixture live controller, mostly by handing parsed requests
 * straight to route() or handle() with an explicit client name and time, and through real loopback
 * sockets where the connection itself matters. The rig joins the controller, a movable clock and
 * the remote. A start finishes in the event loop, so a test first waits until the remote is on,
 * then logs in and passes the token along with its requests. Table-driven tests take their rows
 * from the slot of the same name ending in _data. The clock stands still unless a test moves it,
 * which keeps lockout times exact.
 */
#include <LiveKit/LiveFixtures.h>

#include <RemoteKit/PhoneRemote.h>
#include <RemoteKit/RemotePictures.h>

#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// Writes the request as raw HTTP text and runs the real parser over it, so target and headers are
// split just as for a request from the network. A null token leaves the header out; an empty but
// non-null one would send the header with no value.
HTTPRequest request(const QString& method, const QString& target, const QString& token = QString(),
                    const QByteArray& body = {})
{
    QByteArray bytes = (method + u' ' + target + QStringLiteral(" HTTP/1.1\r\n")).toUtf8();
    if (!token.isNull())
        bytes += "X-Remote-Token: " + token.toUtf8() + "\r\n";
    // The length counts bytes, not characters, and is written even when it is 0. The empty line
    // after it ends the header block, without which the parser would have no complete request.
    bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    const HTTPRequest::ParseResult parsed = HTTPRequest::parse(bytes);
    // The assertion is gone in builds with QT_NO_DEBUG, so callers must pass a method and target
    // that form one complete request.
    Q_ASSERT(parsed.kind == HTTPRequest::ParseResult::Kind::request);
    return parsed.request;
}

// Gives an empty string when the body is not JSON, has no "error" or holds something other than a
// string there. That lets the tables use an empty error for success rows, HTML pages included.
QString errorOf(const HTTPResponse& response)
{
    return QJsonDocument::fromJson(response.body).object().value(QStringLiteral("error")).toString();
}

// The PIN goes in unescaped, so it must hold no quote or backslash. It is sent as a string, which
// keeps leading zeros: 0042 becomes {"pin":"0042"}.
QByteArray loginBody(const QString& pin)
{
    return QByteArrayLiteral("{\"pin\":\"") + pin.toUtf8() + "\"}";
}

// Sends raw bytes from a loopback address and reads until the server closes,
// keeping this thread's event loop running: the answers come from it.
QByteArray exchange(quint16 port, const QByteArray& bytes, const QString& from = QStringLiteral("127.0.0.1"))
{
    QTcpSocket socket;
    // Binding before connecting fixes the source address the server sees. No port is given, so the
    // system picks one and many calls can follow each other.
    socket.bind(QHostAddress(from));
    socket.connectToHost(QHostAddress::LocalHost, port);
    // This wait does not run the event loop, but the system completes the handshake for a
    // listening port before the server accepts it. On failure the empty answer makes the caller's
    // check of the status line fail.
    if (!socket.waitForConnected(3000))
        return QByteArray();
    socket.write(bytes);
    QByteArray answer;
    // Ends when the server has closed the connection, so the bytes sent should ask for
    // "Connection: close". Otherwise the full three seconds pass, and whatever arrived by then is
    // still returned; that is why the result of the wait goes unused.
    [[maybe_unused]] const bool closed = QTest::qWaitFor(
        [&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        3000);
    return answer + socket.readAll();
}

// Takes the request by value, so the caller's own stays as it was. The name is lower-cased because
// header keys are kept that way, as "if-none-match" in pictures() shows.
HTTPRequest withHeader(HTTPRequest request, const QString& name, const QString& value)
{
    request.headers.insert(name.toLower(), value);
    return request;
}

// A live controller with a five-slide song and a remote started for it on a
// loopback port the system picks.
struct RemoteRig {
    // Options and time source are set before start(). When the constructor returns the remote is
    // still starting, so a test that needs it on must call waitUntilOn() first.
    RemoteRig(LiveController::OutputMode mode = LiveController::OutputMode::direct) : rig(5, mode)
    {
        RemoteServerOptions options;
        options.address = QHostAddress::LocalHost;
        remote.setServerOptions(options);
        // Requests over a socket carry no time of their own, so the remote asks here, and moving
        // `clock` moves its lockouts too. The lambda holds `this`: the rig must stay where it was
        // built.
        remote.setTimeSource([this] { return clock; });
        remote.start(*rig.live, {0});
    }
    // Runs the event loop while waiting, which the start needs to finish. A false result after
    // five seconds is for the caller to check, before port() is dereferenced.
    bool waitUntilOn()
    {
        return QTest::qWaitFor([this] { return remote.isOn(); }, 5000);
    }

    // Reads the PIN at the moment of the call, so it also works after the PIN has changed. A
    // refused login gives an empty token, which is why some tests check for a length of 32.
    QString login(const QString& client = QStringLiteral("127.0.0.1"))
    {
        const HTTPResponse answer = remote.route(
            request(QStringLiteral("POST"), QStringLiteral("/api/login"), {}, loginBody(remote.pin())), client, clock);
        return QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("token")).toString();
    }
    // The picture endpoints answer through a callback, maybe later.
    HTTPResponse picture(const HTTPRequest& request, int waitMs = 15000)
    {
        // The callback may run inside handle() or later. Both work, since the wait tests the
        // condition before it starts to process events.
        std::optional<HTTPResponse> answer;
        remote.handle(request, QStringLiteral("127.0.0.1"), clock,
                      [&answer](const HTTPResponse& response) { answer = response; });
        if (!QTest::qWaitFor([&answer] { return answer.has_value(); }, waitMs))
            return {};
        return *answer;
    }

    // Order matters: members are destroyed in reverse, so the remote goes first, while the
    // controller it was started on and the clock it reads still exist.
    LiveRig rig;
    QDateTime clock = fixedNow();
    PhoneRemote remote;
};

} // namespace

// Qt Test runs the private slots in order of declaration. The class has no fields and each test
// builds what it needs, so no PIN, token or lockout carries over from one to the next.
class TestPhoneRemote : public QObject {
    Q_OBJECT

private slots:
    // A QSettings object built without arguments takes its organization from here, so anything
    // stored that way during the tests stays apart from a user's own settings.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }

    // Pins the exact text of the hash, because picture tokens are built from it. The second and
    // third inputs hold the same letters, {"abc"} and {"a","bc"}, yet must differ: where one part
    // ends and the next begins counts.
    void revisionHashKnownValues()
    {
        QCOMPARE(RemoteState::revisionHash({}), QStringLiteral("cbf29ce484222325"));
        QCOMPARE(RemoteState::revisionHash({QStringLiteral("abc")}), QStringLiteral("fc182483ee0806dc"));
        QCOMPARE(RemoteState::revisionHash({QStringLiteral("a"), QStringLiteral("bc")}),
                 QStringLiteral("a0a3542c19b900ab"));
        // One decimal is written even for whole numbers, 1920 giving "1920.0". This text is itself
        // hashed into the tokens, so another format would change them all.
        QCOMPARE(RemoteState::sizeText(QSizeF(1920, 1080)), QStringLiteral("1920.0x1080.0"));
        QCOMPARE(RemoteState::sizeText(QSizeF(1024.5, 768)), QStringLiteral("1024.5x768.0"));
    }

    // Takes one remote through on, off and on again, to show that a token lives no longer than the
    // run it was issued in.
    void startShowsPINAndStopForgetsTokens()
    {
        RemoteRig rig;
        // Has to be checked before anything runs the event loop, since the start may complete as
        // soon as events are processed.
        QVERIFY(rig.remote.isStarting());
        QVERIFY(rig.waitUntilOn());
        QVERIFY(!rig.remote.isStarting());
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{4}$")).match(rig.remote.pin()).hasMatch());
        const QString pin = rig.remote.pin();
        // A second start while on changes nothing.
        rig.remote.start(*rig.rig.live, {0});
        QCOMPARE(rig.remote.pin(), pin);

        const QString token = rig.login();
        QCOMPARE(token.size(), 32);
        QCOMPARE(rig.remote.connectedCount(), 1);
        QCOMPARE(rig.remote
                     .route(request(QStringLiteral("GET"), QStringLiteral("/api/state"), token), QStringLiteral("x"),
                            rig.clock)
                     .status,
                 200);

        // stop() takes effect at once. State, PIN and addresses are checked with no event loop in
        // between.
        rig.remote.stop();
        QVERIFY(!rig.remote.isOn());
        QVERIFY(rig.remote.pin().isEmpty());
        QVERIFY(rig.remote.addresses().isEmpty());
        // The same object starts again on the same controller, so a 401 for the old token can come
        // only from stop() or the new start having dropped it.
        rig.remote.start(*rig.rig.live, {0});
        QVERIFY(rig.waitUntilOn());
        const HTTPResponse refused = rig.remote.route(
            request(QStringLiteral("GET"), QStringLiteral("/api/state"), token), QStringLiteral("x"), rig.clock);
        QCOMPARE(refused.status, 401);
        QCOMPARE(errorOf(refused), QStringLiteral("PIN을 다시 입력하세요"));
    }

    // A start that is called off must leave no trace: the remote neither turns on later nor
    // reports a failure.
    void stopWhileStartingVoidsTheStart()
    {
        RemoteRig rig;
        QVERIFY(rig.remote.isStarting());
        rig.remote.stop();
        QVERIFY(!rig.remote.isStarting());
        // Gives a completion that was already under way the time to arrive; without the wait the
        // checks below would pass before it could do harm.
        QTest::qWait(200);
        QVERIFY(!rig.remote.isOn());
        QVERIFY(!rig.remote.startFailed());
    }

    void noFreePortFails()
    {
        // Holds a port picked by the system for the whole test, so the remote finds it taken
        // whatever else runs on the machine.
        QTcpServer held;
        QVERIFY(held.listen(QHostAddress::LocalHost));
        LiveRig live;
        PhoneRemote remote;
        RemoteServerOptions options;
        options.address = QHostAddress::LocalHost;
        remote.setServerOptions(options);
        // The list names the occupied port and no other, so there is nothing to fall back on. With
        // 0, as the rig passes, the system would choose a free one.
        remote.start(*live.live, {held.serverPort()});
        QVERIFY(QTest::qWaitFor([&remote] { return remote.startFailed(); }, 5000));
        QVERIFY(!remote.isOn());
        // A failed start also ends the starting state, so a caller waiting on isStarting() does
        // not wait forever.
        QVERIFY(!remote.isStarting());
    }

    void routes_data()
    {
        // Column names and types must match the QFETCH calls in routes(); a difference shows up at
        // run time, not when compiling. The plain literals in the rows are turned into QString by
        // Qt Test.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");

        const QString notAllowed = QStringLiteral("허용되지 않는 요청");
        const QString noAddress = QStringLiteral("없는 주소");
        const QString noSlide = QStringLiteral("없는 슬라이드");
        const QString reenter = QStringLiteral("PIN을 다시 입력하세요");
        QTest::newRow("remote page") << "GET"
                                     << "/" << false << 200 << QString();
        QTest::newRow("index.html") << "GET"
                                    << "/index.html" << false << 200 << QString();
        QTest::newRow("stage page") << "GET"
                                    << "/stage" << false << 200 << QString();
        QTest::newRow("HEAD /") << "HEAD"
                                << "/" << false << 405 << notAllowed;
        QTest::newRow("PUT login") << "PUT"
                                   << "/api/login" << false << 405 << notAllowed;
        QTest::newRow("GET login") << "GET"
                                   << "/api/login" << false << 405 << notAllowed;
        // "/" and the API paths answer a wrong method with 405, but "/index.html" with another
        // method counts as an address that does not exist.
        QTest::newRow("DELETE index.html") << "DELETE"
                                           << "/index.html" << false << 404 << noAddress;
        QTest::newRow("outside api") << "GET"
                                     << "/favicon.ico" << false << 404 << noAddress;
        // The token is checked before the path is looked up: without one an unknown API address
        // gives 401, and with one, in the next row, 404. So the answer does not tell a stranger
        // which addresses exist.
        QTest::newRow("unknown api without token") << "GET"
                                                   << "/api/nothing" << false << 401 << reenter;
        QTest::newRow("unknown api with token") << "GET"
                                                << "/api/nothing" << true << 404 << noAddress;
        QTest::newRow("state by POST") << "POST"
                                       << "/api/state" << true << 405 << notAllowed;
        QTest::newRow("next by GET") << "GET"
                                     << "/api/next" << true << 405 << notAllowed;
        QTest::newRow("stage by POST") << "POST"
                                       << "/api/stage" << true << 405 << notAllowed;
        // The song has five slides, so valid indexes run from 0 to 4. The rows below try one
        // under, one over (5, the count), text, an empty value and no value, all refused with 400.
        QTest::newRow("go -1") << "POST"
                               << "/api/go?index=-1" << true << 400 << noSlide;
        QTest::newRow("go abc") << "POST"
                                << "/api/go?index=abc" << true << 400 << noSlide;
        QTest::newRow("go empty") << "POST"
                                  << "/api/go?index=" << true << 400 << noSlide;
        QTest::newRow("go count") << "POST"
                                  << "/api/go?index=5" << true << 400 << noSlide;
        QTest::newRow("go missing") << "POST"
                                    << "/api/go" << true << 400 << noSlide;
        // %2B is an encoded plus sign, so the value arrives as "+2" and is read as slide 2. A
        // leading sign is therefore no error in itself, and -1 fails for its range.
        QTest::newRow("go +2") << "POST"
                               << "/api/go?index=%2B2" << true << 200 << QString();
        QTest::newRow("state") << "GET"
                               << "/api/state" << true << 200 << QString();
        QTest::newRow("stage") << "GET"
                               << "/api/stage" << true << 200 << QString();
    }

    void routes()
    {
        QFETCH(QString, method);
        QFETCH(QString, target);
        QFETCH(bool, withToken);
        QFETCH(int, status);
        QFETCH(QString, error);
        RemoteRig rig;
        QVERIFY(rig.waitUntilOn());
        // The null string makes request() leave the token header out, instead of sending an empty
        // one.
        const QString token = withToken ? rig.login() : QString();
        const HTTPResponse answer =
            rig.remote.route(request(method, target, token), QStringLiteral("127.0.0.1"), rig.clock);
        QCOMPARE(answer.status, status);
        QCOMPARE(errorOf(answer), error);
        // Picks out the rows that return a page: "/", "/index.html" and "/stage". The API rows
        // with status 200 answer in JSON and are not held to the HTML checks.
        if (status == 200 && method == QLatin1String("GET") && !target.startsWith(QLatin1String("/api/"))) {
            QCOMPARE(answer.contentType, QStringLiteral("text/html; charset=utf-8"));
            QVERIFY(answer.body.contains("<html lang=\"ko\">"));
        }
    }

    // A valid token in the query is refused for the state, although pictures() shows the same "t"
    // being accepted for picture addresses. An HTML image element cannot add a header of its own,
    // while a script asking for the state can.
    void tokenOnlyInHeaderForAPI()
    {
        RemoteRig rig;
        QVERIFY(rig.waitUntilOn());
        const QString token = rig.login();
        const HTTPResponse inQuery = rig.remote.route(
            request(QStringLiteral("GET"), QStringLiteral("/api/state?t=") + token), QStringLiteral("x"), rig.clock);
        QCOMPARE(inQuery.status, 401);
    }

    void login_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << QByteArray() << 400 << QStringLiteral("PIN을 입력하세요");
        QTest::newRow("not JSON") << QByteArray("pin=1234") << 400 << QStringLiteral("PIN을 입력하세요");
        // Four digits as a JSON number are refused like a missing PIN: the value must be a string.
        // A number could not carry a leading zero anyway.
        QTest::newRow("number") << QByteArray("{\"pin\":1234}") << 400 << QStringLiteral("PIN을 입력하세요");
        QTest::newRow("missing") << QByteArray("{\"code\":\"1234\"}") << 400 << QStringLiteral("PIN을 입력하세요");
        // Letters can never equal a PIN of four digits, so this row gives 401 whatever PIN was
        // drawn. As a proper string it gets past the 400 checks and is really compared.
        QTest::newRow("wrong") << QByteArray("{\"pin\":\"abcd\"}") << 401 << QStringLiteral("PIN이 틀렸습니다");
    }

    // Each row has a new rig and makes one attempt, so no row comes near a lockout.
    void login()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, error);
        RemoteRig rig;
        QVERIFY(rig.waitUntilOn());
        const HTTPResponse answer =
            rig.remote.route(request(QStringLiteral("POST"), QStringLiteral("/api/login"), {}, body),
                             QStringLiteral("127.0.0.1"), rig.clock);
        QCOMPARE(answer.status, status);
        QCOMPARE(errorOf(answer), error);
    }

    // Through the real server, from distinct loopback addresses: the client
    // key is the host, so each address has its own count.
    void lockoutOverTheWire()
    {
        RemoteRig rig;
        QVERIFY(rig.waitUntilOn());
        const quint16 port = *rig.remote.port();
        // The PIN is drawn at random, so the wrong one is chosen against it: 0000, or 1111 when
        // the PIN is 0000.
        QString wrongPIN = rig.remote.pin() == QLatin1String("0000") ? QStringLiteral("1111") : QStringLiteral("0000");
        // Each attempt opens its own connection and asks for it to be closed, as exchange() reads
        // until then. The Host line names the loopback address because the server turns away
        // foreign hosts before it looks at the login.
        auto attempt = [&](const QString& from, const QString& pin) {
            const QByteArray body = loginBody(pin);
            return exchange(port,
                            "POST /api/login HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                                "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) +
                                "\r\n\r\n" + body,
                            from);
        };
        // Four wrong PINs are answered with a plain 401. The fifth, just below, gets the lock
        // itself and not one more 401.
        for (int i = 0; i < 4; ++i)
            QVERIFY(attempt(QStringLiteral("127.0.0.2"), wrongPIN).startsWith("HTTP/1.1 401 "));
        const QByteArray locked = attempt(QStringLiteral("127.0.0.2"), wrongPIN);
        QVERIFY2(locked.startsWith("HTTP/1.1 429 Too Many Requests\r\n"), locked.constData());
        // Exactly 30, since the clock has not moved since the fifth attempt. The JSON body repeats
        // the number for the page and must agree with this header.
        QVERIFY(locked.contains("\r\nRetry-After: 30\r\n"));
        QVERIFY(locked.endsWith("{\"error\":\"30초 뒤에 다시 하세요\",\"retryAfter\":30}"));
        // The right PIN is refused as well: the lock is looked at before the PIN, so a locked
        // client cannot learn whether its guess was correct.
        QVERIFY(attempt(QStringLiteral("127.0.0.2"), rig.remote.pin()).startsWith("HTTP/1.1 429 "));
        // Another address still gets in.
        QVERIFY(attempt(QStringLiteral("127.0.0.3"), rig.remote.pin()).startsWith("HTTP/1.1 200 "));

        // Fifteen more wrong PINs (3 each from five addresses) make twenty in
        // the window: everybody is locked, even with the right PIN.
        for (int host = 4; host <= 8; ++host)
            for (int i = 0; i < 3; ++i)
                attempt(QStringLiteral("127.0.0.%1").arg(host), wrongPIN);
        // This address has made no wrong attempt and sends the right PIN, so the refusal can come
        // only from the total: 5 + 5 × 3 = 20. Three per address stays under the five that would
        // lock an address by itself.
        const QByteArray everybody = attempt(QStringLiteral("127.0.0.9"), rig.remote.pin());
        QVERIFY2(everybody.startsWith("HTTP/1.1 429 "), everybody.constData());
        QVERIFY(everybody.contains("\r\nRetry-After: 60\r\n"));
        // A minute later the window is empty again.
        rig.clock = rig.clock.addSecs(60);
        // Only the rig's clock was moved, by exactly the 60 seconds announced, so the lock is
        // already over at that instant and not one second after it.
        QVERIFY(attempt(QStringLiteral("127.0.0.9"), rig.remote.pin()).startsWith("HTTP/1.1 200 "));
    }

    // Over the wire only a Host of this machine is served; a name that was
    // made to point here from elsewhere (DNS rebinding) gets 421 and nothing else.
    void wireRequestsNameThisMachine_data()
    {
        // %p in a Host line stands for the port, which is not known until the rig of that row is
        // running.
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("hostLine");
        QTest::addColumn<bool>("served");
        QTest::newRow("page, loopback with port") << QByteArray("/") << QByteArray("Host: 127.0.0.1:%p\r\n") << true;
        // No port is given here and the page is still served, so the port in the Host line is
        // optional.
        QTest::newRow("page, localhost") << QByteArray("/") << QByteArray("Host: localhost\r\n") << true;
        QTest::newRow("page, address the sheet shows")
            << QByteArray("/") << QByteArray("Host: 192.168.0.5:%p\r\n") << true;
        QTest::newRow("page, sheet's .local name")
            << QByteArray("/") << QByteArray("Host: church-pc.local:%p\r\n") << true;
        QTest::newRow("page, another site") << QByteArray("/") << QByteArray("Host: evil.example:%p\r\n") << false;
        // A request without any Host line is refused just like one with a foreign name.
        QTest::newRow("page, no Host") << QByteArray("/") << QByteArray() << false;
        QTest::newRow("state, another site")
            << QByteArray("/api/state") << QByteArray("Host: evil.example\r\n") << false;
        QTest::newRow("picture, another site")
            << QByteArray("/api/screen/program.jpg") << QByteArray("Host: evil.example\r\n") << false;
        // The test sends this as a GET, which the login path would answer with 405. Getting 421
        // instead shows that the host is checked before path and method.
        QTest::newRow("login, another address")
            << QByteArray("/api/login") << QByteArray("Host: 203.0.113.7:%p\r\n") << false;
    }

    void wireRequestsNameThisMachine()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, hostLine);
        QFETCH(bool, served);
        RemoteRig rig;
        rig.remote.setInterfaceSource([] {
            return QList<PhoneRemote::InterfaceAddress>{{QStringLiteral("wlan0"), QStringLiteral("192.168.0.5")}};
        });
        QVERIFY(rig.waitUntilOn());
        const quint16 port = *rig.remote.port();
        // A valid token goes with each request, so a refusal cannot be blamed on a missing login.
        const QString token = rig.login();
        hostLine.replace("%p", QByteArray::number(port));
        // The sheet's ".local" name, as the local network would publish it.
        if (hostLine.contains("church-pc.local"))
            hostLine.replace("church-pc", QHostInfo::localHostName().toUtf8());
        // For the row without a Host the line is empty and the header is simply absent; each other
        // row brings its own line end.
        const QByteArray answer =
            exchange(port, "GET " + target + " HTTP/1.1\r\n" + hostLine + "X-Remote-Token: " + token.toUtf8() +
                               "\r\nConnection: close\r\n\r\n");
        if (served) {
            QVERIFY2(answer.startsWith("HTTP/1.1 200 OK\r\n"), answer.left(200).constData());
        } else {
            QVERIFY2(answer.startsWith("HTTP/1.1 421 Misdirected Request\r\n"), answer.constData());
            QVERIFY(answer.contains("\r\nContent-Length: 0\r\n"));
            // Ending in the empty line means that no byte follows the headers, so not even an
            // error text is given away.
            QVERIFY(answer.endsWith("\r\n\r\n"));
        }
    }

    // A page of another site posting guesses from a visitor's phone is
    // refused before the PIN is compared, so it locks nobody out.
    void loginFromAnotherSite_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<int>("status");
        QTest::newRow("own origin") << QStringLiteral("http://192.168.0.5:8080") << 200;
        QTest::newRow("own origin, capitals") << QStringLiteral("HTTP://192.168.0.5:8080") << 200;
        // A null string makes the test leave the Origin header out. The last row is different:
        // there the text "null" is really sent, as browsers do for an origin they will not name.
        QTest::newRow("no origin") << QString() << 200;
        QTest::newRow("another site") << QStringLiteral("http://evil.example") << 403;
        // Scheme, host and port together make an origin, so the same host on another port is
        // another site.
        QTest::newRow("another port") << QStringLiteral("http://192.168.0.5:8081") << 403;
        QTest::newRow("opaque origin") << QStringLiteral("null") << 403;
    }

    void loginFromAnotherSite()
    {
        QFETCH(QString, origin);
        QFETCH(int, status);
        RemoteRig rig;
        QVERIFY(rig.waitUntilOn());
        const QString wrongPIN =
            rig.remote.pin() == QLatin1String("0000") ? QStringLiteral("1111") : QStringLiteral("0000");
        // Calls route() directly, where the wire's check of the Host does not apply, so an
        // invented address will do. "Own" then means that the Origin matches the Host of the same
        // request. The lambda reads `origin` by reference, so a later change to it affects the
        // next call.
        auto post = [&](const QString& pin, const QString& client) {
            HTTPRequest login =
                withHeader(request(QStringLiteral("POST"), QStringLiteral("/api/login"), {}, loginBody(pin)),
                           QStringLiteral("Host"), QStringLiteral("192.168.0.5:8080"));
            if (!origin.isNull())
                login = withHeader(login, QStringLiteral("Origin"), origin);
            return rig.remote.route(login, client, rig.clock);
        };
        if (status == 403) {
            // Thirty foreign guesses from many addresses: none is compared.
            for (int i = 0; i < 30; ++i) {
                // Thirty guesses over three client names are ten each. Had they counted, they
                // would have passed both the limit of five per address and that of twenty in all.
                const HTTPResponse refused = post(wrongPIN, QStringLiteral("10.0.0.%1").arg(i % 3));
                QCOMPARE(refused.status, 403);
                QCOMPARE(errorOf(refused), QStringLiteral("허용되지 않는 요청"));
            }
            // The right PIN gets the same 403, so the answer says nothing about whether a guess
            // was correct.
            QCOMPARE(post(rig.remote.pin(), QStringLiteral("10.0.0.1")).status, 403);
            // The phone's own page still gets in at once, from the same addresses.
            origin = QStringLiteral("http://192.168.0.5:8080");
            // Success with no move of the clock shows that none of the thirty refusals was counted
            // against this address or in the total.
            QCOMPARE(post(rig.remote.pin(), QStringLiteral("10.0.0.1")).status, 200);
            return;
        }
        QCOMPARE(post(rig.remote.pin(), QStringLiteral("10.0.0.1")).status, 200);
        // The right PIN alone would not show that it was compared; the wrong one giving 401 does.
        QCOMPARE(post(wrongPIN, QStringLiteral("10.0.0.1")).status, 401);
    }

    // A hundred wrong PINs, slow enough to lock nobody: the sheet is told of
    // a new PIN, which works at once; the old one no longer does; a phone
    // already in keeps going with its token.
    void newPINShownAfterHundredWrong()
    {
        RemoteRig rig;
        QVERIFY(rig.waitUntilOn());
        const QString first = rig.remote.pin();
        // Taken before the first wrong PIN, so that its use at the end spans the change of PIN.
        const QString token = rig.login(QStringLiteral("10.9.0.1"));
        // What the sheet would show each time it redraws.
        QStringList shown;
        // Serves as context for the connection. Declared after `shown`, it is destroyed before it,
        // which cuts the connection before the list the lambda writes to is gone.
        const QObject watching;
        connect(&rig.remote, &PhoneRemote::changed, &watching, [&] { shown.append(rig.remote.pin()); });
        for (int i = 0; i < RemoteAccess::wrongPINsPerPIN; ++i) {
            // Four seconds apart, at most 15 attempts fall within a minute, under the twenty that
            // lock everybody, and each has an address of its own. The guess is 1 to 7 above the
            // current PIN, wrapped at 10000: for 9998 and i = 4 it is 10003 % 10000, padded to
            // 0003.
            rig.clock = rig.clock.addSecs(4);
            // Never the PIN in force, whichever it is by then.
            const QString guess =
                QStringLiteral("%1").arg((rig.remote.pin().toInt() + 1 + i % 7) % 10000, 4, 10, QLatin1Char('0'));
            const HTTPResponse answer =
                rig.remote.route(request(QStringLiteral("POST"), QStringLiteral("/api/login"), {}, loginBody(guess)),
                                 QStringLiteral("10.1.%1.%2").arg(i / 200).arg(i % 200), rig.clock);
            QCOMPARE(answer.status, 401);
            // The PIN must hold until the last round. There it changes, though that attempt too is
            // answered with 401.
            if (i < RemoteAccess::wrongPINsPerPIN - 1)
                QCOMPARE(rig.remote.pin(), first);
        }
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{4}$")).match(rig.remote.pin()).hasMatch());
        // The draw may legally repeat the old PIN, and then the checks that tell the two apart
        // cannot hold. QSKIP ends the test here without failing it.
        if (rig.remote.pin() == first)
            QSKIP("the new PIN happened to be drawn equal to the old one (one in ten thousand)");
        QVERIFY(!shown.isEmpty());
        // The lambda reads pin() while the signal is being sent, so this holds only if the PIN is
        // replaced before changed() is emitted.
        QCOMPARE(shown.last(), rig.remote.pin());
        QCOMPARE(rig.remote
                     .route(request(QStringLiteral("GET"), QStringLiteral("/api/state"), token),
                            QStringLiteral("10.9.0.1"), rig.clock)
                     .status,
                 200);
        const HTTPResponse old =
            rig.remote.route(request(QStringLiteral("POST"), QStringLiteral("/api/login"), {}, loginBody(first)),
                             QStringLiteral("10.2.0.1"), rig.clock);
        QCOMPARE(old.status, 401);
        QCOMPARE(rig.login(QStringLiteral("10.2.0.2")).size(), 32);
    }

    // Compares the whole answer as text, so key order, spacing and each token are fixed, and not
    // just the values as a JSON comparison would have it.
    void stateJSONByteForByte()
    {
        RemoteRig rig;
        QVERIFY(rig.waitUntilOn());
        const QString token = rig.login();
        rig.rig.live->goLive(1);
        const HTTPResponse answer = rig.remote.route(
            request(QStringLiteral("GET"), QStringLiteral("/api/state"), token), QStringLiteral("x"), rig.clock);
        // Rebuilds a slide's token by hand: the letter l and the hash over these parts. Their
        // order and number are part of the result, so the empty ones at the end must stay.
        auto slideToken = [](int index) {
            return u'l' +
                   RemoteState::revisionHash({QStringLiteral("/songs/곡.vesperon"), QStringLiteral("s%1").arg(index),
                                              QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1920.0x1080.0"),
                                              QStringLiteral("가사 %1").arg(index), QString(), QString()});
        };
        // The token of a whole screen starts with p and hashes other parts; the song's path is not
        // among them. The first letter alone keeps it from ever equalling a slide's token.
        auto screenToken = [](int index) {
            return u'p' +
                   RemoteState::revisionHash({QStringLiteral("0"), QStringLiteral("1920.0x1080.0"), QStringLiteral("-"),
                                              QStringLiteral("-"), QStringLiteral("s%1").arg(index),
                                              QStringLiteral("0"), QStringLiteral("가사 %1").arg(index), QString()});
        };
        // Keys are in alphabetical order with no spaces, as in compact QJsonDocument output. With
        // slide 1 live in direct mode, the preview carries the token of slide 2 and the program
        // that of slide 1.
        QString expected = QStringLiteral("{\"black\":false,\"cleared\":false,\"current\":\"가사 1\",\"live\":1,"
                                          "\"locked\":false,\"mode\":\"direct\",\"next\":\"가사 2\","
                                          "\"previewActive\":true,\"previewImage\":\"%1\",\"previewLabel\":\"다음\","
                                          "\"programImage\":\"%2\",\"slides\":[")
                               .arg(screenToken(2), screenToken(1));
        const QStringList groups{QStringLiteral("1절"), QStringLiteral("1절"), QStringLiteral("1절"),
                                 QStringLiteral("후렴"), QStringLiteral("후렴")};
        // The first arg() fills separator, group and token; the second puts i in both places
        // marked %4. For i = 3 the piece starts with a comma and ends in "index":3,"text":"가사 3".
        for (int i = 0; i < 5; ++i)
            expected += QStringLiteral("%1{\"group\":\"%2\",\"image\":\"%3\",\"index\":%4,\"text\":\"가사 %4\"}")
                            .arg(i ? QStringLiteral(",") : QString(), groups[i], slideToken(i))
                            .arg(i);
        expected += QStringLiteral("],\"title\":\"곡\"}");
        QCOMPARE(QString::fromUtf8(answer.body), expected);
    }

    // A page the outputs could not show is off air, and the phone says why
    // (the page draws the text under its panes); the key is absent otherwise.
    void aWebPageThatFailedIsSaidOnThePhone()
    {
        RemoteRig rig;
        QVERIFY(rig.waitUntilOn());
        const QString token = rig.login();
        LiveController& live = *rig.rig.live;
        const auto added = live.addWebPage(QStringLiteral("https://example.org/order"), QStringLiteral("순서"));
        // The result holds either the page or something else; get_if gives null in the second
        // case, and the check stops the test before the pointer is used. It points into `added`,
        // which must outlive it.
        const auto* page = std::get_if<LiveController::WebPage>(&added);
        QVERIFY(page);
        live.showWebPageByID(page->id);
        QVERIFY(live.webPageLive());
        // Asks again on each call, so it shows the state at that moment and not a copy from an
        // earlier one.
        auto state = [&] {
            return QJsonDocument::fromJson(
                       rig.remote
                           .route(request(QStringLiteral("GET"), QStringLiteral("/api/state"), token),
                                  QStringLiteral("x"), rig.clock)
                           .body)
                .object();
        };
        QVERIFY(!state().contains(QStringLiteral("webPageFailure")));

        // The controller must have set this callback on the outputs. Calling it below plays the
        // part of an output that could not show the page.
        QVERIFY(rig.rig.outputs->onWebPageFailed);
        const QString reason = QStringLiteral("관리자(root) 계정에서는 웹 페이지를 보여 주지 않습니다");
        rig.rig.outputs->onWebPageFailed(QUrl(QStringLiteral("https://example.org/order")), reason);
        QVERIFY(!live.webPageLive());
        // The phone gets a fixed sentence with the reason from the output appended unchanged.
        QCOMPARE(state().value(QStringLiteral("webPageFailure")).toString(),
                 QStringLiteral("웹 페이지를 송출하지 못했습니다: ") + reason);

        // Sent out again: the reason is gone.
        live.showWebPageByID(page->id);
        QVERIFY(live.webPageLive());
        QVERIFY(!state().contains(QStringLiteral("webPageFailure")));
    }

    // Builds the state directly from controller and edits, with no HTTP, to watch how the tokens
    // react to mode, edits, black and the end of the song.
    void stateFollowsModeAndEdits()
    {
        RemoteRig rig(LiveController::OutputMode::previewProgram);
        QVERIFY(rig.waitUntilOn());
        RemoteState state = RemoteState::make(*rig.rig.live, rig.remote.edits());
        QCOMPARE(state.mode, QStringLiteral("previewProgram"));
        QCOMPARE(state.previewLabel, QStringLiteral("프리뷰"));
        QVERIFY(state.previewImage.has_value());

        const QString before = state.slides[1].image;
        const QString other = state.slides[2].image;
        // The text of the slide is the same as before; the notification alone must give s1 a new
        // token. s2 keeps its own, so a phone need not load its picture again.
        rig.rig.live->notifySlideContentObservers(QStringLiteral("s1"));
        state = RemoteState::make(*rig.rig.live, rig.remote.edits());
        QVERIFY(state.slides[1].image != before);
        QCOMPARE(state.slides[2].image, other);

        // Black: the program token no longer depends on the slide.
        rig.rig.live->setOutputMode(LiveController::OutputMode::direct);
        rig.rig.live->goLive(0);
        rig.rig.live->setBlack(true);
        // Taken with slide 0 under the black. Going live with slide 3 and turning black on again
        // must give the same token, as the picture is the same black either way.
        const QString black0 = RemoteState::make(*rig.rig.live, rig.remote.edits()).programImage;
        rig.rig.live->goLive(3);
        rig.rig.live->setBlack(true);
        QCOMPARE(RemoteState::make(*rig.rig.live, rig.remote.edits()).programImage, black0);

        // Direct mode at the last slide: nothing next.
        rig.rig.live->setBlack(false);
        rig.rig.live->goLive(4);
        state = RemoteState::make(*rig.rig.live, rig.remote.edits());
        // Slide 4 is the last of five, so text, picture and preview are all absent, not empty or
        // pointing back to the first slide.
        QVERIFY(!state.next && !state.previewImage && !state.preview);
        QVERIFY(!state.previewActive);
    }

    // Each action answers with the state after it, so the phone needs no second request to see the
    // effect.
    void actionsAnswerWithState()
    {
        RemoteRig rig;
        QVERIFY(rig.waitUntilOn());
        const QString token = rig.login();
        auto post = [&](const QString& path) {
            return QJsonDocument::fromJson(
                       rig.remote.route(request(QStringLiteral("POST"), path, token), QStringLiteral("x"), rig.clock)
                           .body)
                .object();
        };
        // Nothing is live at first, so the first "next" goes to slide 0 and not to 1.
        QCOMPARE(post(QStringLiteral("/api/next")).value(QStringLiteral("live")).toInt(), 0);
        QCOMPARE(post(QStringLiteral("/api/next")).value(QStringLiteral("live")).toInt(), 1);
        QCOMPARE(post(QStringLiteral("/api/prev")).value(QStringLiteral("live")).toInt(), 0);
        // The same address switches black on and off again, so the answer, and not the request,
        // tells which it is now.
        QVERIFY(post(QStringLiteral("/api/black")).value(QStringLiteral("black")).toBool());
        QVERIFY(!post(QStringLiteral("/api/black")).value(QStringLiteral("black")).toBool());
        QVERIFY(post(QStringLiteral("/api/clear")).value(QStringLiteral("cleared")).toBool());
        rig.rig.live->toggleOutputLock();
        // With the outputs locked the action has no effect but is still answered with the state:
        // slide 0 stays live, and `locked` tells the phone why.
        const QJsonObject locked = post(QStringLiteral("/api/next"));
        QVERIFY(locked.value(QStringLiteral("locked")).toBool());
        QCOMPARE(locked.value(QStringLiteral("live")).toInt(), 0);
    }

    void pictures()
    {
        RemoteRig rig;
        QVERIFY(rig.waitUntilOn());
        const QString token = rig.login();
        rig.rig.live->goLive(0);
        const RemoteState state = RemoteState::make(*rig.rig.live, rig.remote.edits());

        // The access token may ride in "t" for pictures.
        HTTPRequest program = request(
            QStringLiteral("GET"), QStringLiteral("/api/screen/program.jpg?v=%1&t=%2").arg(state.programImage, token));
        // This request has no token header; the "t" in its address is what lets it in.
        const HTTPResponse first = rig.picture(program);
        QCOMPARE(first.status, 200);
        QCOMPARE(first.contentType, QStringLiteral("image/jpeg"));
        // FF D8 are the two bytes each JPEG file starts with.
        QVERIFY(first.body.startsWith("\xff\xd8"));
        // Good for a year (31536000 seconds), which works because "v" is the token of the picture:
        // new content means a new address, so a stored copy is never out of date.
        QCOMPARE(first.cacheControl, QStringLiteral("private, max-age=31536000, immutable"));
        // The document is 1920 by 1080 and screens are drawn 960 wide, which gives a height of
        // 540.
        QCOMPARE(QImage::fromData(first.body).size(), QSize(960, 540));
        // Read by position, so the picture's tag must stay the first of the extra headers. It is
        // the token in double quotes, the form sent back below.
        QCOMPARE(first.headers.first().second, u'"' + state.programImage + u'"');

        // A stale "v" gets the current picture, uncacheable.
        program.query.insert(QStringLiteral("v"), QStringLiteral("pold"));
        const HTTPResponse stale = rig.picture(program);
        QCOMPARE(stale.status, 200);
        // The address still carries the old token. Storing the current picture under it for a year
        // would tie that address to the wrong content.
        QCOMPARE(stale.cacheControl, QStringLiteral("no-store"));
        QCOMPARE(stale.body, first.body);

        // Both the plain tag and the weak form with W/ must match. "v" is still the stale one
        // here, so the 304 follows from the tag alone.
        for (const QString& tag :
             {u'"' + state.programImage + u'"', QStringLiteral("W/\"") + state.programImage + u'"'}) {
            program.headers.insert(QStringLiteral("if-none-match"), tag);
            const HTTPResponse notModified = rig.picture(program);
            QCOMPARE(notModified.status, 304);
            QVERIFY(notModified.body.isEmpty());
        }

        // "01" is read as slide 1, so leading zeros do no harm. Single slides are drawn 480 wide,
        // half the width of a screen.
        const HTTPResponse slide =
            rig.picture(request(QStringLiteral("GET"), QStringLiteral("/api/slide/01.jpg"), token));
        QCOMPARE(slide.status, 200);
        QCOMPARE(QImage::fromData(slide.body).width(), 480);
    }

    void pictureErrors_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("no token") << "/api/slide/1.jpg" << false << 401 << QStringLiteral("PIN을 다시 입력하세요");
        // A slide that does not exist is 404 here, where /api/go answers 400: the index is part of
        // the address and not a parameter. With five slides, 5 is the first past the end.
        QTest::newRow("empty index") << "/api/slide/.jpg" << true << 404 << QStringLiteral("없는 슬라이드");
        QTest::newRow("past end") << "/api/slide/5.jpg" << true << 404 << QStringLiteral("없는 슬라이드");
        // Too many or too few pieces make the address itself unknown, so the text differs from
        // that for a missing slide.
        QTest::newRow("three pieces") << "/api/slide/1/2.jpg" << true << 404 << QStringLiteral("없는 주소");
        QTest::newRow("one piece") << "/api/slide.jpg" << true << 404 << QStringLiteral("없는 주소");
        QTest::newRow("unknown screen") << "/api/screen/side.jpg" << true << 404 << QStringLiteral("없는 주소");
        // No stage state has been built in this rig, and stage pictures are stored only as that
        // happens.
        QTest::newRow("no stage picture")
            << "/api/stage/current.jpg" << true << 404 << QStringLiteral("그림이 없습니다");
        QTest::newRow("no preview") << "/api/screen/preview.jpg" << true << 404
                                    << QStringLiteral("보여 줄 화면이 없습니다");
    }

    void pictureErrors()
    {
        QFETCH(QString, target);
        QFETCH(bool, withToken);
        QFETCH(int, status);
        QFETCH(QString, error);
        RemoteRig rig;
        QVERIFY(rig.waitUntilOn());
        const QString token = withToken ? rig.login() : QString();
        // Puts the last slide live in direct mode. The preview then has nothing to show, which its
        // row relies on; the others do not depend on it.
        rig.rig.live->goLive(4);
        const HTTPResponse answer = rig.picture(request(QStringLiteral("GET"), target, token));
        QCOMPARE(answer.status, status);
        QCOMPARE(errorOf(answer), error);
    }

    void busyBeyondPendingLimit()
    {
        RemoteRig rig;
        QVERIFY(rig.waitUntilOn());
        const QString token = rig.login();
        // A cached picture first.
        const HTTPRequest program = request(QStringLiteral("GET"), QStringLiteral("/api/screen/program.jpg"), token);
        QCOMPARE(rig.picture(program).status, 200);
        // Twenty-four renders that never finish.
        QList<RemotePictures::ImageDone> stalled;
        // Each render function keeps its `done` without calling it, so all of them stay pending.
        // The keys differ, and the calls go straight to the picture store, without HTTP.
        for (int i = 0; i < PhoneRemote::maxPendingRenders; ++i)
            rig.remote.pictures().jpeg(
                QStringLiteral("k%1").arg(i), [&stalled](RemotePictures::ImageDone done) { stalled.append(done); },
                [](const std::optional<QByteArray>&) {});
        QCOMPARE(rig.remote.pictures().pending(), PhoneRemote::maxPendingRenders);
        // Slide 2 has not been drawn yet and would need one more render. It is refused at once
        // with a hint to retry after a second, not put in a queue.
        const HTTPResponse busy =
            rig.picture(request(QStringLiteral("GET"), QStringLiteral("/api/slide/2.jpg"), token));
        QCOMPARE(busy.status, 503);
        QCOMPARE(errorOf(busy), QStringLiteral("잠시 뒤에 다시"));
        QVERIFY(busy.headers.contains({QStringLiteral("Retry-After"), QStringLiteral("1")}));
        // The picture drawn at the start comes from the cache and needs no render, so it is served
        // even with the limit reached.
        QCOMPARE(rig.picture(program).status, 200);
        // A finish without an image must also free its place, and does so at once, as the count is
        // read with no event loop in between.
        for (const RemotePictures::ImageDone& done : stalled)
            done(std::nullopt);
        QCOMPARE(rig.remote.pictures().pending(), 0);
    }

    void jpegCacheDropsFirstStored()
    {
        RemotePictures pictures;
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        // The JPEG may be ready only later, so each store is awaited before the next. That makes
        // the order of storing certain, which the test depends on.
        auto store = [&](const QString& key) {
            bool finished = false;
            pictures.jpeg(
                key, [image](RemotePictures::ImageDone done) { done(image); },
                [&finished](const std::optional<QByteArray>&) { finished = true; });
            QVERIFY(QTest::qWaitFor([&finished] { return finished; }));
        };
        for (int i = 0; i < RemotePictures::jpegCapacity; ++i)
            store(QStringLiteral("k%1").arg(i));
        // This lookup has a second effect: in a cache that drops the least recently used entry it
        // would save k0 and k1 would go. k0 must go all the same, as the order of storing decides.
        QVERIFY(pictures.cachedJPEG(QStringLiteral("k0")));
        store(QStringLiteral("new"));
        QVERIFY(!pictures.cachedJPEG(QStringLiteral("k0")));
        QVERIFY(pictures.cachedJPEG(QStringLiteral("k1")));
        QCOMPARE(pictures.storedCount(), RemotePictures::jpegCapacity);
    }

    void pictureSizes_data()
    {
        QTest::addColumn<QSizeF>("document");
        QTest::addColumn<QSize>("picture");
        // The width is 960 and the height follows the document: 960 × 1080 / 1920 = 540, and for
        // 1024 by 768 it is 720.
        QTest::newRow("default") << QSizeF(1920, 1080) << QSize(960, 540);
        // A width of 0 would mean dividing by zero, so the default shape is used instead.
        QTest::newRow("width 0") << QSizeF(0, 500) << QSize(960, 540);
        QTest::newRow("4:3") << QSizeF(1024, 768) << QSize(960, 720);
        // Four times as tall as wide is the limit and still allowed: 960 × 4 = 3840. One unit
        // more, in the next row, gives no picture at all, not one cut to the limit.
        QTest::newRow("four times as tall") << QSizeF(100, 400) << QSize(960, 3840);
        QTest::newRow("taller than four times") << QSizeF(100, 401) << QSize();
        QTest::newRow("infinite") << QSizeF(qInf(), 1080) << QSize();
        QTest::newRow("not a number") << QSizeF(1920, qQNaN()) << QSize();
    }

    void pictureSizes()
    {
        QFETCH(QSizeF, document);
        QFETCH(QSize, picture);
        // An empty result becomes QSize(), whose sides are -1, so it cannot be confused with a
        // size that was worked out.
        QCOMPARE(RemotePictures::screenSize(document).value_or(QSize()), picture);
    }

    void stagePanelsKeepTagsPerPicture()
    {
        RemoteRig rig;
        QVERIFY(rig.waitUntilOn());
        StageLayout layout;
        layout.name = QStringLiteral("테스트");
        // Reaches past the grid of 12 columns. The width 20 is cut to 12, and the start then moves
        // from 5 to 0 so that the widget fits; the expected value below is 0, 0, 12, 2.
        StageLayout::Widget wide(QUuid::createUuid(), StageLayout::Kind::notes, {5, 0, 20, 2});
        // Carries a stored kind under an older name, "slidePreview", which must come out as
        // "currentLyric" with its frame unchanged.
        StageLayout::Widget old;
        old.storedKind = QStringLiteral("slidePreview");
        old.frame = {0, 2, 6, 3};
        // A kind that is not known is left out with no error, so three widgets go in and two come
        // out, in their original order.
        StageLayout::Widget unknown;
        unknown.storedKind = QStringLiteral("weather");
        layout.widgets = {wide, unknown, old};

        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        StageFeed feed;
        feed.layout = layout;
        feed.current = StagePanel::makePicture(picture);
        feed.next = StagePanel::makeText(QStringLiteral("다음 <img src=x>"));
        // The lambda reads `feed` by reference, so changing a panel below is enough for the next
        // stageJSON() to see it.
        rig.remote.setStageFeedSource([&feed](const StageLayout&, const std::optional<StageLayout>&) { return feed; });

        const RemoteStage first = rig.remote.stageJSON(rig.clock);
        QCOMPARE(first.widgets.size(), 2);
        QCOMPARE(first.widgets[0], (RemoteStage::Widget{QStringLiteral("notes"), 0, 0, 12, 2}));
        QCOMPARE(first.widgets[1], (RemoteStage::Widget{QStringLiteral("currentLyric"), 0, 2, 6, 3}));
        QVERIFY(first.current.image && !first.current.text);
        // Markup in a text passes through unchanged; the JSON carries it as plain text.
        QCOMPARE(first.next.text, std::optional(QStringLiteral("다음 <img src=x>")));
        QCOMPARE(first.tone, QStringLiteral("normal"));
        QVERIFY(!first.countdown);

        // The same picture object keeps its tag; a new one gets a higher number.
        QCOMPARE(rig.remote.stageJSON(rig.clock).current.image, first.current.image);
        QImage other(8, 8, QImage::Format_RGB32);
        other.fill(Qt::green);
        feed.current = StagePanel::makePicture(other);
        // The same image as before, but wrapped anew and in the other panel, so it counts as a new
        // picture and gets a new tag.
        feed.next = StagePanel::makePicture(picture);
        const RemoteStage second = rig.remote.stageJSON(rig.clock);
        QVERIFY(second.current.image != first.current.image);
        const auto number = [](const QString& tag) { return tag.mid(9).toInt(); };
        // The number follows the first nine characters of a tag. Tags are given to the current
        // panel first and then to the next one, so two new pictures get consecutive numbers.
        QCOMPARE(number(*second.next.image), number(*second.current.image) + 1);

        const QString token = rig.login();
        QCOMPARE(rig.picture(request(QStringLiteral("GET"), QStringLiteral("/api/stage/current.jpg"), token)).status,
                 200);
        // A text slide removes the stored picture.
        feed.current = StagePanel::makeText(QStringLiteral("가사"));
        // Called for its effect alone: building the stage state is what updates the stored
        // pictures. Without this call the old one would still be served.
        rig.remote.stageJSON(rig.clock);
        QCOMPARE(rig.picture(request(QStringLiteral("GET"), QStringLiteral("/api/stage/current.jpg"), token)).status,
                 404);
    }

    void addressesRankedAndFiltered()
    {
        // Mixes usable addresses with container interfaces, a tunnel, a link-local address
        // (169.254) and one address that appears on two interfaces.
        const QList<PhoneRemote::InterfaceAddress> interfaces{
            {QStringLiteral("en1"), QStringLiteral("192.168.0.5")},
            {QStringLiteral("docker0"), QStringLiteral("172.17.0.1")},
            {QStringLiteral("en0"), QStringLiteral("10.0.0.2")},
            {QStringLiteral("utun3"), QStringLiteral("10.8.0.1")},
            {QStringLiteral("wlp2s0"), QStringLiteral("192.168.1.20")},
            {QStringLiteral("veth12"), QStringLiteral("172.18.0.1")},
            {QStringLiteral("eth0"), QStringLiteral("169.254.3.3")},
            {QStringLiteral("eth1"), QStringLiteral("192.168.0.5")},
        };
        QCOMPARE(PhoneRemote::rankedHosts(interfaces, QStringLiteral("church-pc")),
                 QStringList({QStringLiteral("10.0.0.2"), QStringLiteral("192.168.0.5"), QStringLiteral("192.168.1.20"),
                              QStringLiteral("10.8.0.1"), QStringLiteral("church-pc.local")}));
        // With no host name there is no entry at all, rather than a bare ".local".
        QCOMPARE(PhoneRemote::rankedHosts({}, QString()), QStringList());
    }
};

// Creates the application object that the event loop and sockets need, then runs the test class.
// As the class is declared in a .cpp file, its moc output has to be included after it.
QTEST_MAIN(TestPhoneRemote)
#include "tst_PhoneRemote.moc"
