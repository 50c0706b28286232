// The Google sign-in against a fake browser and fake OAuth endpoints on
// 127.0.0.1: PKCE, the authorization address, the loopback listener and what
// it does with junk, the code exchange, each failure's text, and the access
// token's cache and refresh on an injected clock.
#include "FakeGoogle.h"

#include <Backup/CredentialStore.h>
#include <Backup/GoogleAuth.h>
#include <Backup/LoopbackListener.h>
#include <Platform/Settings/SecretStore.h>
#include <Support/SlowHttpServer.h>

#include <QEventLoop>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <atomic>
#include <memory>
#include <type_traits>

using namespace vesperon;
using test::FakeGoogle;
using test::FakeRequest;
using test::FakeResponse;
using test::SlowHttpServer;

// The request-line table carries this type as a column, and QFETCH gets it back out of a QVariant
// by its metatype.
Q_DECLARE_METATYPE(std::optional<LoopbackCallback>)

namespace {

// Expected whenever the browser came back with a code and the right state. The page answers the
// redirect and not what follows, so rows whose exchange or keyring fails afterwards still expect
// this text.
const QString kDone = QStringLiteral("로그인이 완료되었습니다. 이 창을 닫고 Vesperon로 돌아가세요.");
const QString kFailed = QStringLiteral("로그인이 취소되었거나 실패했습니다. Vesperon로 돌아가세요.");

// The listener's whole answer with this message.
QByteArray page(const QString& message)
{
    // Compared byte for byte, so a change to the listener's headers or markup has to be made here
    // too. There is no Content-Length: the closing of the connection marks the end of the body.
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n\r\n"
           "<html><head><meta charset=\"utf-8\"><title>Vesperon</title></head><body "
           "style=\"font-family:sans-serif;padding:3rem;text-align:center\"><h2>" +
           message.toUtf8() + "</h2></body></html>";
}

// Turns a callback API into a plain call: it starts the work, spins a local event loop until the
// callback delivers, and returns the value. After 30 seconds without an answer the caller gets a
// default-constructed T instead of hanging.
template <typename T> T await(const std::function<void(std::function<void(T)>)>& start)
{
    std::optional<T> result;
    QEventLoop loop;
    // The loop is the timer's context object, so a timer still pending when this function returns
    // goes away with the loop.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    start([&](T r) {
        result = std::move(r);
        loop.quit();
    });
    // The callback may already have run inside start(). A quit() before exec() is lost, so
    // entering the loop then would sit out the full 30 seconds.
    if (!result)
        loop.exec();
    return result.value_or(T{});
}

// What a browser sends: the bytes, then the answer it read.
QByteArray browse(quint16 port, const QByteArray& bytes)
{
    // Uses blocking socket calls, so it has to run on another thread than the listener it talks
    // to; see offMainThread().
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return "not connected";
    socket.write(bytes);
    QByteArray answer;
    // Reads until the other side closes or stays silent for five seconds. The answer has no length
    // header, so the close is what ends it.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    // Bytes that arrived together with the close are still buffered once the state has left
    // ConnectedState; the loop alone would drop them. A listener that closes without a word gives
    // an empty array.
    return answer + socket.readAll();
}

// A credential store that keeps every call waiting until the test opens its
// gate, as a keyring waiting for an unlock does, and notes whether it was
// destroyed while a call was still inside it. What it notes outlives it.
class HeldCredentialStore final : public CredentialStore {
public:
    // Shared between the test and the store, so the test can still read it after the store is
    // gone. The flags are atomic because calls enter on a worker while the test polls from the
    // main thread.
    struct Record {
        QSemaphore gate;
        std::atomic<bool> entered = false;
        std::atomic<int> inside = 0;
        std::atomic<bool> destroyed = false;
        std::atomic<bool> destroyedWithACallInside = false;
        // Every call from now on goes through.
        void open() { gate.release(1); }
    };

    explicit HeldCredentialStore(std::shared_ptr<Record> record) : m_record(std::move(record)) {}
    // Runs on whichever thread drops the last reference. The check for a call inside is noted
    // before the destroyed flag is set, so a test that has seen destroyed can rely on the other
    // flag being final.
    ~HeldCredentialStore() override
    {
        if (m_record->inside > 0)
            m_record->destroyedWithACallInside = true;
        m_record->destroyed = true;
    }

    // An empty optional means saved; a filled one would carry the reason for the failure. The
    // return is spelled out as std::optional<QString>() because held() takes its own return type
    // from the lambda.
    std::optional<QString> save(const QString& refreshToken, const QString& clientID, const QString& email) override
    {
        return held([&] {
            m_payload = CredentialPayload{refreshToken, clientID, email};
            return std::optional<QString>();
        });
    }
    std::optional<QString> refreshToken() override
    {
        return held([&] { return m_payload ? std::optional(m_payload->refreshToken) : std::nullopt; });
    }
    std::optional<QString> clientID() override
    {
        return held([&] { return m_payload ? std::optional(m_payload->clientID) : std::nullopt; });
    }
    std::optional<QString> accountEmail() override
    {
        return held([&] { return m_payload ? std::optional(m_payload->email) : std::nullopt; });
    }
    void clear() override
    {
        held([&] {
            m_payload.reset();
            // held() keeps the answer in a variable, which a void lambda could not fill, so a
            // dummy value is returned.
            return true;
        });
    }

private:
    // Runs one store operation behind the gate: count the caller in, signal that it has arrived,
    // wait, do the work, count it out.
    template <typename Answer> std::invoke_result_t<Answer&> held(Answer answer)
    {
        // Counted before entered is set, so a test that sees entered knows the call is already
        // included in inside.
        ++m_record->inside;
        m_record->entered = true;
        // The gate starts with no permits, so the first caller blocks here. Once open() adds one
        // permit, each caller takes it and hands it straight back, and that single permit lets
        // through every later call as well.
        m_record->gate.acquire();
        m_record->gate.release();
        // The store's own state is reached only after the wait, as a keyring's answer is.
        auto result = answer();
        // Lowered only after the answer has been computed, so a destructor running in the middle
        // of the operation would still find the count above zero.
        --m_record->inside;
        return result;
    }

    std::shared_ptr<Record> m_record;
    // Starts out signed in, so the calls that read have a credential to find without a save()
    // first, which would itself wait at the gate.
    std::optional<CredentialPayload> m_payload =
        CredentialPayload{QStringLiteral("1//rt"), QStringLiteral("id"), QStringLiteral("church@example.org")};
};

} // namespace

// Each test and each data row starts from init(), which rebuilds the fake Google, the store and
// the sign-in. The network manager and the secrets live through the whole run, so what a row
// changes in the secrets must be undone there. m_auth is declared after what it uses and is
// therefore destroyed before it.
class tst_GoogleAuth : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_network;
    std::unique_ptr<FakeGoogle> m_google;
    // The credential store works on this very object, so failWrites() called after the store was
    // built still affects it.
    InMemorySecretStore m_secrets;
    std::shared_ptr<KeychainCredentialStore> m_store;
    std::unique_ptr<GoogleAuth> m_auth;
    // The sign-in's clock. It stands still unless a test moves it, which makes token expiry exact
    // to the second.
    QDateTime m_now;
    // What the fake browser does once the sign-in opened it.
    std::function<void(const QUrl&)> m_browser;
    // The address last handed to the browser. It stays empty when a sign-in is turned down before
    // a browser is opened.
    QUrl m_opened;
    QList<QByteArray> m_junkAnswers;
    // What the browser read back from the listener, whole.
    QMutex m_pageMutex;
    // Written by the browser's thread together with m_pageRead, and read by the main thread; both
    // are touched only under m_pageMutex.
    QByteArray m_page;
    bool m_pageRead = false;

    // The page once the browser has read all of it (the listener closed).
    QByteArray pageRead()
    {
        // Takes the lock for each poll only. qWaitFor runs the event loop between polls, so
        // main-thread work goes on while the browser is reading.
        const auto read = [this] {
            const QMutexLocker lock(&m_pageMutex);
            return m_pageRead;
        };
        // The text is returned in place of the page, so the caller's comparison fails with the
        // reason visible.
        if (!QTest::qWaitFor(read, 10000))
            return "the browser is still reading";
        const QMutexLocker lock(&m_pageMutex);
        return m_page;
    }

    // Leaves the authorization and user info addresses on the fake Google and varies just the
    // token address and the trusted hosts.
    GoogleAuth::Endpoints endpointsWithToken(const QUrl& token, const GoogleHosts& trusted)
    {
        return {m_google->url(QStringLiteral("/o/oauth2/v2/auth")), token,
                m_google->url(QStringLiteral("/oauth2/v3/userinfo")), trusted};
    }

    // Signs in through an instance the test built itself. It borrows the fixture's browser hook,
    // so m_opened and m_browser work as usual, and the browser's behaviour is set before signIn()
    // because the hook may be called from within it.
    DriveResult<QString> signInWith(GoogleAuth& auth)
    {
        auth.openBrowser = m_auth->openBrowser;
        auth.waitMs = 10000;
        comeBackWith("code=c");
        return await<DriveResult<QString>>([&](auto done) { auth.signIn(QStringLiteral("id"), std::move(done)); });
    }

    // A browser runs beside the program: its blocking socket calls must not
    // stop the listener's thread.
    void offMainThread(std::function<void()> work)
    {
        // The thread object deletes itself when its work ends. The connection is made before
        // start(), so even work that finishes at once is not missed.
        QThread* thread = QThread::create(std::move(work));
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
    }

    // The browser comes back with these query items and the state that was sent.
    void comeBackWith(const QByteArray& query, bool withState = true)
    {
        // Everything is captured by value, since the lambda runs long after this method has
        // returned. With the query "code=c" and a sent state of "s1" the request line becomes "GET
        // /?code=c&state=s1 HTTP/1.1".
        m_browser = [this, query, withState](const QUrl& url) {
            const QString state = QUrlQuery(url).queryItemValue(QStringLiteral("state"));
            // The redirect address is percent-encoded inside the query, so it is fully decoded
            // before it is parsed for the port the listener chose.
            const quint16 port =
                quint16(QUrl(QUrlQuery(url).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)).port());
            offMainThread([this, port, state, query, withState] {
                const QByteArray page =
                    browse(port, "GET /?" + query + (withState ? "&state=" + state.toLatin1() : QByteArray()) +
                                     " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: test\r\nAccept: text/html\r\n\r\n");
                // Locked only after the blocking read is over, so pageRead() can go on polling
                // meanwhile. Page and flag change under one lock, so the flag is never seen
                // without its page.
                const QMutexLocker lock(&m_pageMutex);
                m_page = page;
                m_pageRead = true;
            });
        };
    }

private Q_SLOTS:
    void init()
    {
        m_google = std::make_unique<FakeGoogle>();
        QVERIFY(m_google->listening);
        {
            // Both are reset together; a flag left standing would make pageRead() hand out the
            // previous row's page.
            const QMutexLocker lock(&m_pageMutex);
            m_page.clear();
            m_pageRead = false;
        }
        // Ends the write refusal a previous row may have switched on. The removal after it deletes
        // the stored credential, so each test starts signed out.
        m_secrets.failWrites({});
        m_secrets.remove(QStringLiteral("test"), KeychainCredentialStore::kAccount);
        m_store = std::make_shared<KeychainCredentialStore>(m_secrets, QStringLiteral("test"));
        // The fake's own address is added to the trusted hosts; with the shipped list alone the
        // exchange with it would be refused, as theCodeGoesOnlyToTrustedHosts() shows.
        m_auth =
            std::make_unique<GoogleAuth>(m_store, m_network,
                                         GoogleAuth::Endpoints{m_google->url(QStringLiteral("/o/oauth2/v2/auth")),
                                                               m_google->url(QStringLiteral("/token")),
                                                               m_google->url(QStringLiteral("/oauth2/v3/userinfo")),
                                                               GoogleHosts::google().including(m_google->url())});
        m_now = QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC);
        m_auth->now = [this] { return m_now; };
        // m_browser is looked up at the time of the call, so a test can set it after init(). Left
        // null, it plays a browser that is opened and never comes back.
        m_auth->openBrowser = [this](const QUrl& url) {
            m_opened = url;
            if (m_browser)
                m_browser(url);
        };
        m_browser = nullptr;
        m_opened.clear();
        m_junkAnswers.clear();
        // The code exchange yields "at-1" and any other token request "at-2", so a test can tell
        // from the token whether a refresh took place. The refresh answer also offers a new
        // refresh token, which the sign-in test expects to be ignored.
        m_google->handler = [](const FakeRequest& r) {
            if (r.path() == "/token" && r.body.contains("grant_type=authorization_code"))
                return FakeResponse::json(
                    "{\"access_token\":\"at-1\",\"expires_in\":3599,\"refresh_token\":\"1//rt\",\"scope\":\"x\"}");
            if (r.path() == "/token")
                return FakeResponse::json("{\"access_token\":\"at-2\",\"expires_in\":3599,\"refresh_token\":\"new\"}");
            if (r.path() == "/oauth2/v3/userinfo")
                return FakeResponse::json("{\"sub\":\"1\",\"email\":\"church@example.org\"}");
            return FakeResponse{404, {}, {}};
        };
    }

    // The fixed pair is the example of RFC 7636. Random values must have 43 characters, which is
    // what 32 bytes come to in unpadded base64url: 256 bits at 6 bits a character, rounded up.
    void pkce()
    {
        QCOMPARE(Pkce::codeChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
                 QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
        const QString a = Pkce::randomBase64URL();
        const QString b = Pkce::randomBase64URL();
        static const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
        QVERIFY(alphabet.match(a).hasMatch());
        QVERIFY(alphabet.match(b).hasMatch());
        QVERIFY(a != b);
    }

    void formBody()
    {
        // The fields go in unsorted and are expected in order of their keys. A space becomes %20
        // and not a plus, a real plus becomes %2B, and the characters "~._-" stay as they are.
        QCOMPARE(encodeForm({{"redirect_uri", "http://127.0.0.1:5000"},
                             {"grant_type", "authorization_code"},
                             {"code_verifier", "v~._-"},
                             {"code", "4/0A+b 가"},
                             {"client_id", "id"}}),
                 QByteArray("client_id=id&code=4%2F0A%2Bb%20가&code_verifier=v~._-&grant_type=authorization_code&"
                            "redirect_uri=http%3A%2F%2F127.0.0.1%3A5000"));
    }

    void signsInThroughTheBrowser()
    {
        comeBackWith("code=4%2F0Aa");
        // Junk first: a connection that says nothing, a favicon request and a
        // request line longer than any browser sends.
        const auto junk = m_browser;
        // Wraps the return prepared by comeBackWith(): junk holds that good return, copied before
        // m_browser is overwritten, and is called last.
        m_browser = [&, junk](const QUrl& url) {
            const quint16 port =
                quint16(QUrl(QUrlQuery(url).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)).port());
            offMainThread([this, port, junk, url] {
                QTcpSocket silent;
                silent.connectToHost(QHostAddress::LocalHost, port);
                silent.waitForConnected(5000);
                silent.close();
                // The second request is 9000 letters with no line end. The listener is expected to
                // hang up on it without an answer, while the favicon gets a 404.
                m_junkAnswers << browse(port, "GET /favicon.ico HTTP/1.1\r\n\r\n")
                              << browse(port, "GET /?" + QByteArray(9000, 'a'));
                // Queued to the main thread, so the next QThread object belongs to a thread whose
                // event loop can carry out its deleteLater(). Both junk answers are in the list by
                // then, which is why the test can read it without a lock.
                QMetaObject::invokeMethod(
                    this, [junk, url] { junk(url); }, Qt::QueuedConnection);
            });
        };
        // The leading space in the client ID is deliberate: it must reach the address, the
        // exchange and the store unchanged.
        const DriveResult<QString> email = await<DriveResult<QString>>(
            [&](auto done) { m_auth->signIn(QStringLiteral(" id.apps"), std::move(done)); });
        QCOMPARE(email.error.message, QString());
        QCOMPARE(email.value, std::optional<QString>(QStringLiteral("church@example.org")));
        QCOMPARE(pageRead(), page(kDone));
        QCOMPARE(m_junkAnswers.size(), 2);
        QVERIFY(m_junkAnswers[0].startsWith("HTTP/1.1 404 Not Found\r\n"));
        QCOMPARE(m_junkAnswers[1], QByteArray());

        const QUrlQuery query(m_opened);
        QStringList keys;
        for (const auto& item : query.queryItems())
            keys << item.first;
        // The order counts as well as the names, since queryItems() lists the items as they stand
        // in the address.
        QCOMPARE(keys, (QStringList{"client_id", "redirect_uri", "response_type", "scope", "code_challenge",
                                    "code_challenge_method", "state", "access_type", "prompt"}));
        QCOMPARE(m_opened.path(), QStringLiteral("/o/oauth2/v2/auth"));
        // Checked on the encoded address, because QUrlQuery would hide how the space between the
        // two scopes was written: %20, not a plus.
        QVERIFY(m_opened.toEncoded().contains("scope=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fdrive.file%20email"));
        QVERIFY(m_opened.toEncoded().contains("client_id=%20id.apps&"));
        const QString redirect = query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
        QVERIFY(QRegularExpression(QStringLiteral("^http://127\\.0\\.0\\.1:[0-9]+$")).match(redirect).hasMatch());

        // Two requests in this order and no more: the junk connections must not have set off an
        // exchange.
        QCOMPARE(m_google->trace(), (QStringList{"POST /token", "GET /oauth2/v3/userinfo"}));
        // A reference into the fake's list, valid until the list is cleared further down.
        const FakeRequest& exchange = m_google->requests.at(0);
        QCOMPARE(exchange.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
        QVERIFY(!exchange.headers.contains("authorization"));
        const QByteArray expectedBody = "client_id=%20id.apps&code=4%2F0Aa&code_verifier=";
        QVERIFY2(exchange.body.startsWith(expectedBody), exchange.body.constData());
        // Cuts out the verifier: what follows the expected start reads "V&grant_type=...", and the
        // part before the first "&" is V. Its challenge must equal the one in the browser's
        // address, which ties the exchange to this sign-in.
        const QString verifier = QString::fromLatin1(exchange.body.mid(expectedBody.size()).split('&').value(0));
        QCOMPARE(Pkce::codeChallenge(verifier), query.queryItemValue(QStringLiteral("code_challenge")));
        QVERIFY(
            exchange.body.endsWith("&grant_type=authorization_code&redirect_uri=" + QUrl::toPercentEncoding(redirect)));
        QVERIFY(!exchange.body.contains("secret"));
        QCOMPARE(m_google->requests.at(1).headers.value("authorization"), QByteArray("Bearer at-1"));
        QCOMPARE(m_store->refreshToken(), std::optional<QString>(QStringLiteral("1//rt")));
        QCOMPARE(m_store->clientID(), std::optional<QString>(QStringLiteral(" id.apps")));

        // The token serves from memory until a minute before it runs out.
        m_google->requests.clear();
        // The token was issued for 3599 seconds, so a minute before its end is second 3539. At
        // 3538 it still comes from memory; the single second added below brings the refresh.
        m_now = m_now.addSecs(3538);
        QCOMPARE(await<DriveResult<QString>>([&](auto done) { m_auth->accessToken(done); }).value,
                 std::optional<QString>(QStringLiteral("at-1")));
        QVERIFY(m_google->requests.isEmpty());
        m_now = m_now.addSecs(1);
        QCOMPARE(await<DriveResult<QString>>([&](auto done) { m_auth->accessToken(done); }).value,
                 std::optional<QString>(QStringLiteral("at-2")));
        // The refresh is built from the stored client ID and refresh token; the slashes in "1//rt"
        // are encoded as %2F.
        QCOMPARE(m_google->requests.at(0).body,
                 QByteArray("client_id=%20id.apps&grant_type=refresh_token&refresh_token=1%2F%2Frt"));
        // The refresh answer carried the refresh token "new", yet the stored one stays.
        QCOMPARE(m_store->refreshToken(), std::optional<QString>(QStringLiteral("1//rt")));

        // signOut() answers without a value, so the wrapper passes true for await() to return.
        // Afterwards neither the token in memory nor the stored one may serve a request.
        await<bool>([&](auto done) { m_auth->signOut([done] { done(true); }); });
        const DriveResult<QString> after = await<DriveResult<QString>>([&](auto done) { m_auth->accessToken(done); });
        QCOMPARE(after.error.message, GoogleAuth::kNotConfigured);
    }

    // The keyring may keep a caller waiting: the store is read and written
    // on a worker, in the order asked, and each answer comes on the main thread.
    void reachesTheStoreOffTheMainThread()
    {
        // Passes each call on to an in-memory store and notes the calling thread first. It is
        // declared before the credential store and the sign-in, so it outlives both.
        struct RecordingSecrets final : SecretStore {
            InMemorySecretStore items;
            QMutex mutex;
            QList<QThread*> callers;
            Read read(const QString& service, const QString& account) override
            {
                note();
                return items.read(service, account);
            }
            Outcome write(const QString& service, const QString& account, const QByteArray& bytes) override
            {
                note();
                return items.write(service, account, bytes);
            }
            Outcome remove(const QString& service, const QString& account) override
            {
                note();
                return items.remove(service, account);
            }
            void note()
            {
                const QMutexLocker lock(&mutex);
                callers << QThread::currentThread();
            }
        } secrets;
        const auto store = std::make_shared<KeychainCredentialStore>(secrets, QStringLiteral("test"));
        // This save runs on the main thread, so its calls are wiped from the list before the
        // sign-in exists; otherwise the last check would trip over them.
        QVERIFY(!store->save(QStringLiteral("1//rt"), QStringLiteral("id"), QStringLiteral("church@example.org")));
        secrets.callers.clear();
        GoogleAuth auth(store, m_network, {});

        QList<QThread*> answeredOn;
        const BackupAccount::Status before = await<BackupAccount::Status>([&](auto done) {
            auth.status([&, done](BackupAccount::Status status) {
                answeredOn << QThread::currentThread();
                done(status);
            });
        });
        QVERIFY(before.connected);
        QCOMPARE(before.email, std::optional<QString>(QStringLiteral("church@example.org")));
        // The sign-out's removal reaches the store before the status asked right after it.
        bool signedOut = false;
        // Not awaited on purpose: the status request goes out while the removal may still be under
        // way, and only the order of the queue makes it see an empty store.
        auth.signOut([&] {
            answeredOn << QThread::currentThread();
            signedOut = true;
        });
        const BackupAccount::Status after = await<BackupAccount::Status>([&](auto done) {
            auth.status([&, done](BackupAccount::Status status) {
                answeredOn << QThread::currentThread();
                done(status);
            });
        });
        QVERIFY(signedOut);
        QVERIFY(!after.connected);
        QCOMPARE(after.email, std::optional<QString>());
        // Three answers: the first status, the sign-out and the second status.
        QCOMPARE(answeredOn, QList<QThread*>(3, QThread::currentThread()));
        // A lower bound that keeps the next check meaningful, since an empty list would contain no
        // main-thread call either.
        QVERIFY(secrets.callers.size() >= 5);
        QVERIFY(!secrets.callers.contains(QThread::currentThread()));
    }

    // The program ends while the keyring still keeps a call waiting: the
    // worker keeps what it uses until the call is over, and nobody is
    // answered any more.
    void endingWhileTheKeyringIsSlowLeavesTheWorkerItsStore_data()
    {
        QTest::addColumn<QString>("call");
        for (const char* call : {"status", "sign-out", "access token", "sign-in"})
            QTest::newRow(call) << QString::fromLatin1(call);
    }

    void endingWhileTheKeyringIsSlowLeavesTheWorkerItsStore()
    {
        QFETCH(QString, call);
        const auto record = std::make_shared<HeldCredentialStore::Record>();
        // Shared with the callbacks by value, so an answer arriving after the test has returned
        // would still find a valid flag.
        const auto answered = std::make_shared<std::atomic<bool>>(false);
        // Whatever fails, the worker is let go: the rows after this one need it.
        const auto letGo = qScopeGuard([record] { record->open(); });
        {
            // What the program's end destroys together: the store, the network and the sign-in.
            auto store = std::make_shared<HeldCredentialStore>(record);
            auto network = std::make_unique<QNetworkAccessManager>();
            auto auth =
                std::make_unique<GoogleAuth>(store, *network,
                                             endpointsWithToken(m_google->url(QStringLiteral("/token")),
                                                                GoogleHosts::google().including(m_google->url())));
            if (call == QLatin1String("status")) {
                auth->status([answered](BackupAccount::Status) { *answered = true; });
            } else if (call == QLatin1String("sign-out")) {
                auth->signOut([answered] { *answered = true; });
            } else if (call == QLatin1String("access token")) {
                auth->accessToken([answered](DriveResult<QString>) { *answered = true; });
            } else {
                // The store is first reached to keep the new sign-in.
                auth->openBrowser = m_auth->openBrowser;
                // This row goes through the browser, the exchange and the user info on the fake
                // Google before its save reaches the gate.
                comeBackWith("code=c");
                auth->signIn(QStringLiteral("id"), [answered](DriveResult<QString>) { *answered = true; });
            }
            // Waits with the event loop running until the worker is blocked inside the store.
            // Tearing down earlier would not exercise a call in progress.
            QTRY_VERIFY_WITH_TIMEOUT(record->entered, 30000);
            // The sign-in goes first because it refers to the network manager. After the last
            // reset the test holds no share of the store, so any share left belongs to the pending
            // call.
            auth.reset();
            network.reset();
            store.reset();
        }
        // Has to be checked while the gate is still shut: the store may live on only because the
        // waiting call keeps it.
        QVERIFY(!record->destroyed);
        record->open();
        QTRY_VERIFY_WITH_TIMEOUT(record->destroyed, 30000);
        QVERIFY(!record->destroyedWithACallInside);
        // Delivers anything still posted to the main thread, so a late answer would show up in the
        // check below instead of staying unnoticed in the queue.
        QCoreApplication::processEvents();
        QVERIFY(!*answered);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("clientID");
        QTest::addColumn<QByteArray>("query"); // empty: the browser never comes back
        QTest::addColumn<bool>("withState");
        QTest::addColumn<FakeResponse>("token");
        QTest::addColumn<bool>("storeRefuses");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("page"); // empty: no browser comes back
        // Also fills the token column of rows that never reach the exchange.
        const FakeResponse good = FakeResponse::json("{\"access_token\":\"a\",\"expires_in\":10}");
        // The last character is the ideographic space U+3000, which trimming removes like the
        // others. The ID counts as blank, and no browser is opened.
        QTest::newRow("client ID of spaces and tabs") << QStringLiteral(" \t\u3000") << QByteArray("code=c") << true
                                                      << good << false << GoogleAuth::kNotConfigured << QString();
        QTest::newRow("consent refused") << "id" << QByteArray("error=access_denied") << true << good << false
                                         << QStringLiteral("로그인이 취소되었습니다.") << kFailed;
        // withState is false because the query brings its own state; appending the right one would
        // put two in the request.
        QTest::newRow("another state") << "id" << QByteArray("code=c&state=forged") << false << good << false
                                       << QStringLiteral("로그인 응답이 요청과 일치하지 않습니다.") << kFailed;
        QTest::newRow("no state") << "id" << QByteArray("code=c") << false << good << false
                                  << GoogleAuth::kStateMismatch << kFailed;
        // An empty query leaves m_browser null, so the sign-in ends when its waiting time is up
        // and reports that as cancelled.
        QTest::newRow("the browser never comes back")
            << "id" << QByteArray() << true << good << false << GoogleAuth::kCancelled << QString();
        QTest::newRow("the exchange refused")
            << "id" << QByteArray("code=c") << true << FakeResponse::json("{\"error\":\"invalid_grant\"}", 400) << false
            << QStringLiteral("토큰을 받지 못했습니다: {\"error\":\"invalid_grant\"}") << kDone;
        // A refusal's page of any size shows no more than its start.
        QTest::newRow("a long refusal") << "id" << QByteArray("code=c") << true
                                        << FakeResponse::json(QByteArray(100000, 'e'), 400) << false
                                        << QStringLiteral("토큰을 받지 못했습니다: ") + QString(300, QLatin1Char('e'))
                                        << kDone;
        // The two bytes can't be read as UTF-8, so the message falls back to a general text
        // instead of showing damaged characters.
        QTest::newRow("a refusal not UTF-8")
            << "id" << QByteArray("code=c") << true << FakeResponse::json("\xff\xfe", 400) << false
            << QStringLiteral("토큰을 받지 못했습니다: 알 수 없는 오류") << kDone;
        QTest::newRow("an answer without access token")
            << "id" << QByteArray("code=c") << true << FakeResponse::json("{\"expires_in\":10}") << false
            << QStringLiteral("토큰을 받지 못했습니다: 응답을 해석할 수 없습니다") << kDone;
        // The exchange succeeds here and the write fails; the word "locked" is the reason set
        // through failWrites() and must reach the user's message.
        QTest::newRow("the keyring refuses")
            << "id" << QByteArray("code=c") << true << good << true
            << QStringLiteral("로그인 정보를 키체인에 저장하지 못했습니다: locked") << kDone;
    }

    void failures()
    {
        QFETCH(QString, clientID);
        QFETCH(QByteArray, query);
        QFETCH(bool, withState);
        QFETCH(FakeResponse, token);
        QFETCH(bool, storeRefuses);
        QFETCH(QString, error);
        // Hides the free function page() in this method, so the builder is called as ::page below.
        QFETCH(QString, page);
        // An earlier sign-in that a failed one must leave alone. It is saved before writes are
        // made to fail, since it could not be stored afterwards.
        QVERIFY(!m_store->save(QStringLiteral("previous"), QStringLiteral("old-id"), QStringLiteral("old@x")));
        if (storeRefuses)
            m_secrets.failWrites(QStringLiteral("locked"));
        // User info answers with an empty object. The keyring row still gets as far as the write,
        // so a missing email does not stop a sign-in. The handler refers to this row's locals, and
        // init() replaces it before the next row.
        m_google->handler = [&](const FakeRequest& r) {
            return r.path() == "/token" ? token : FakeResponse::json("{}");
        };
        if (!query.isEmpty())
            comeBackWith(query, withState);
        // Keeps the row without a browser short; in the other rows the browser has to be back
        // within this time.
        m_auth->waitMs = 300;
        const DriveResult<QString> result =
            await<DriveResult<QString>>([&](auto done) { m_auth->signIn(clientID, std::move(done)); });
        QCOMPARE(result.error.message, error);
        QCOMPARE(m_store->refreshToken(), std::optional<QString>(QStringLiteral("previous")));
        if (clientID.trimmed().isEmpty())
            QVERIFY(m_opened.isEmpty());
        // The browser shows the page in every outcome: the listener is gone
        // only once the page is out.
        if (!page.isEmpty())
            QCOMPARE(pageRead(), ::page(page));
    }

    // A token endpoint that sends without end: a refusal is read only as far
    // as its shown start, a success only as far as an answer can be.
    void anEndlessTokenAnswerIsNotHeld_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        // The body the server sends reads as spaces, so the message ends in the 300 characters of
        // it that are shown.
        QTest::newRow("refusal") << 400 << QStringLiteral("토큰을 받지 못했습니다: ") + QString(300, QLatin1Char(' '));
        QTest::newRow("success") << 200 << QStringLiteral("토큰을 받지 못했습니다: 응답이 너무 큽니다");
    }

    void anEndlessTokenAnswerIsNotHeld()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        SlowHttpServer token;
        QVERIFY(token.listening);
        token.status = status;
        // The slow server is added to the trusted hosts, as the exchange would otherwise be
        // refused before a byte was read.
        GoogleAuth auth(m_store, m_network,
                        endpointsWithToken(token.url(QStringLiteral("/token")),
                                           GoogleHosts::google().including(m_google->url()).including(token.url())));
        const DriveResult<QString> result = signInWith(auth);
        QCOMPARE(result.error.message, error);
        QCOMPARE(token.requests, 1);
        // The server would send for as long as it is read, so a total below 16 MiB shows that the
        // connection was dropped early. The limit is loose on purpose: it bounds the order of
        // size, not the exact cut.
        QVERIFY2(token.sent < 16 * 1024 * 1024, qPrintable(QString::number(token.sent)));
        QCOMPARE(m_store->refreshToken(), std::optional<QString>());
    }

    // The sign-in code goes nowhere but to a trusted host: not to an endpoint
    // the shipped list does not hold, not along a redirect.
    void theCodeGoesOnlyToTrustedHosts_data()
    {
        QTest::addColumn<bool>("widened");
        QTest::addColumn<QString>("error");
        QTest::newRow("the shipped list, a local endpoint")
            << false << QStringLiteral("토큰을 받지 못했습니다: 허용되지 않은 주소입니다: ");
        QTest::newRow("a redirect to another host")
            << true << QStringLiteral("토큰을 받지 못했습니다: 허용되지 않은 주소로 넘기려 했습니다: ");
    }

    void theCodeGoesOnlyToTrustedHosts()
    {
        QFETCH(bool, widened);
        QFETCH(QString, error);
        // Answers with a usable token, so a code that did reach it would get past the exchange
        // instead of failing there.
        FakeGoogle elsewhere;
        elsewhere.handler = [](const FakeRequest&) {
            return FakeResponse::json("{\"access_token\":\"a\",\"expires_in\":10}");
        };
        m_google->handler = [&](const FakeRequest&) {
            // A 307 keeps the method and the body, so following it would carry the code along to
            // the other host.
            return FakeResponse::redirect(elsewhere.url(QStringLiteral("/token")), 307);
        };
        GoogleAuth auth(
            m_store, m_network,
            endpointsWithToken(m_google->url(QStringLiteral("/token")),
                               widened ? GoogleHosts::google().including(m_google->url()) : GoogleHosts::google()));
        const DriveResult<QString> result = signInWith(auth);
        // Compared by its start only, because the refused address follows and its port changes
        // from run to run.
        QVERIFY2(result.error.message.startsWith(error), qPrintable(result.error.message));
        QVERIFY(elsewhere.requests.isEmpty());
        // Refused by the list, the code is not sent at all; with the widened list the fake Google
        // sees one request and the redirect ends there.
        QCOMPARE(m_google->requests.size(), widened ? 1 : 0);
        QCOMPARE(m_store->refreshToken(), std::optional<QString>());
    }

    // Three stages on one instance: nothing stored, a refresh refused by the server, and a stored
    // credential whose refresh token is empty.
    void refreshFailures()
    {
        QCOMPARE(await<DriveResult<QString>>([&](auto done) { m_auth->accessToken(done); }).error.message,
                 GoogleAuth::kNotConfigured);
        QVERIFY(m_google->requests.isEmpty());
        QVERIFY(!m_store->save(QStringLiteral("rt"), QStringLiteral("id"), QString()));
        // The expected message nests two prefixes, the refresh's around the exchange's, followed
        // by the server's own text.
        m_google->handler = [](const FakeRequest&) { return FakeResponse::json("{\"error\":\"invalid_grant\"}", 400); };
        QCOMPARE(await<DriveResult<QString>>([&](auto done) { m_auth->accessToken(done); }).error.message,
                 QStringLiteral("로그인을 갱신하지 못했습니다: 토큰을 받지 못했습니다: {\"error\":\"invalid_grant\"}"));
        // A refused refresh does not sign the user out: the stored token stays for another try.
        QCOMPARE(m_store->refreshToken(), std::optional<QString>(QStringLiteral("rt")));
        // An empty refresh token counts as not signed in, just like an empty store.
        QVERIFY(!m_store->save(QString(), QStringLiteral("id"), QString()));
        QCOMPARE(await<DriveResult<QString>>([&](auto done) { m_auth->accessToken(done); }).error.message,
                 GoogleAuth::kNotConfigured);
    }

    void readsTheRequestLine_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("path");
        // An empty optional means that no request can be read from the bytes. C{} is different:
        // the request was read, but it carries none of the three items.
        QTest::addColumn<std::optional<LoopbackCallback>>("callback");
        using C = LoopbackCallback;
        // %2F is decoded to a slash while the plus stays a plus, so "4%2F0A+x" becomes "4/0A+x".
        // Treating the query as form data would turn the plus into a space and spoil the code.
        QTest::newRow("code with a slash, headers after")
            << QByteArray("GET /?state=s1&code=4%2F0A+x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << "/"
            << std::optional<C>(C{QStringLiteral("4/0A+x"), QStringLiteral("s1"), {}});
        QTest::newRow("refused consent") << QByteArray("GET /?error=access_denied&state=s HTTP/1.1\r\n") << "/"
                                         << std::optional<C>(
                                                C{{}, QStringLiteral("s"), QStringLiteral("access_denied")});
        QTest::newRow("code twice, the first counts") << QByteArray("GET /?code=a&code=b HTTP/1.1\r\n") << "/"
                                                      << std::optional<C>(C{QStringLiteral("a"), {}, {}});
        // "code" without an equals sign counts as absent, while "state=" counts as present and
        // empty.
        QTest::newRow("no value, empty value")
            << QByteArray("GET /?code&state= HTTP/1.1\r\n") << "/" << std::optional<C>(C{{}, QString(""), {}});
        QTest::newRow("favicon") << QByteArray("GET /favicon.ico HTTP/1.1\r\n") << "/favicon.ico"
                                 << std::optional<C>(C{});
        QTest::newRow("no target") << QByteArray("GET\r\n") << "" << std::optional<C>();
        QTest::newRow("nothing") << QByteArray() << "" << std::optional<C>();
    }

    void readsTheRequestLine()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, path);
        QFETCH(std::optional<LoopbackCallback>, callback);
        const std::optional<LoopbackRequest> request = parseLoopbackRequest(bytes);
        // Both must be present or both absent. After this check the callback can be dereferenced
        // wherever a request exists.
        QCOMPARE(request.has_value(), callback.has_value());
        if (request) {
            QCOMPARE(request->path, path);
            QCOMPARE(request->callback, *callback);
        }
    }

    void theListenerAnswersOnceOnLoopbackOnly()
    {
        LoopbackListener listener(QStringLiteral("s"));
        QVERIFY(listener.open());
        // The outer optional tells whether the callback ran at all, the inner one is what it
        // delivered; a wait that ended without a browser would fill only the outer.
        std::optional<std::optional<LoopbackCallback>> got;
        listener.wait(60000, [&](std::optional<LoopbackCallback> c) { got = c; });
        QByteArray answer;
        std::atomic<bool> answered = false;
        const quint16 port = listener.port();
        offMainThread([&, port] {
            answer = browse(port, "GET /?code=c&state=s HTTP/1.1\r\n\r\n");
            // Set after the answer is written, so once the main thread sees the flag it can read
            // the answer without a lock.
            answered = true;
        });
        QTRY_VERIFY(answered);
        QVERIFY(answer.startsWith("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close"));
        QVERIFY(answer.contains("로그인이 완료되었습니다. 이 창을 닫고 Vesperon로 돌아가세요."));
        QTRY_VERIFY(got.has_value());
        QCOMPARE(got->value().code, std::optional<QString>(QStringLiteral("c")));
        QTcpSocket late;
        // One accepted return ends the listening, so a second connection to the same port must
        // fail.
        late.connectToHost(QHostAddress::LocalHost, listener.port());
        QVERIFY(!late.waitForConnected(1000));
    }
};

// Runs on a QCoreApplication without a GUI, which is enough for the event loop and the sockets
// because the browser is a hook set by the tests.
QTEST_GUILESS_MAIN(tst_GoogleAuth)
#include "tst_GoogleAuth.moc"
