/*
 * Signs a user in to Google through the browser and hands out access tokens for later requests.
 * signIn opens a loopback listener, then the browser; the code that comes back goes to exchange,
 * which trades it for tokens, asks for the e-mail address, saves the refresh token, client ID and
 * address, and then caches the access token. accessToken answers from that cache, or reads the
 * stored refresh token and asks the token endpoint for a new access token. Calls on the credential
 * store run on a one-thread pool, while m_cached is touched only on the object's own thread.
 */
#include "GoogleAuth.h"

#include "BackupLog.h"
#include "CredentialStore.h"
#include "GoogleReply.h"
#include "LoopbackListener.h"

#include <MediaKit/Playback/FutureHandoff.h>
#include <Platform/Json/JsonValue.h>
#include <Platform/Processes/ProcessPools.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace vesperon {

namespace {

const QString kTokenFailed = QStringLiteral("토큰을 받지 못했습니다: ");
const QString kRefreshFailed = QStringLiteral("로그인을 갱신하지 못했습니다: ");
const QString kUntrusted = QStringLiteral("허용되지 않은 주소입니다: %1");
// kUntrusted reports an endpoint turned down before anything is sent; this one reports a redirect
// turned down while the reply is under way.
const QString kRedirectRefused = QStringLiteral("허용되지 않은 주소로 넘기려 했습니다: %1");
const QString kTooLarge = QStringLiteral("응답이 너무 큽니다");
// Qt counts this from the last bytes moved, so a slow answer that keeps arriving is not cut off.
constexpr int kTimeoutMs = 60000;

// One worker for every call on the credential store, so that the calls reach
// it in the order made (a sign-out's removal before the next status read).
QThreadPool& credentialPool()
{
    // The static reference makes the pool once, on the first call; a second pool would break the
    // ordering between store calls.
    static QThreadPool& pool = ProcessPools::make({.name = "vesperon.signin", .maxThreads = 1});
    return pool;
}

// Padding is left off because PKCE forbids it: 32 bytes give 43 characters here, not 44 with a
// trailing "=".
QString base64URL(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Keeps only scheme, host and port, so an error message shows which server was meant without any
// user name, path or query.
QString shownAddress(const QUrl& url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// True for empty text as well. Tabs and Unicode space separators count as blank; a line break is a
// control character and does not.
bool isBlank(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; });
}

} // namespace

QString Pkce::randomBase64URL()
{
    QByteArray bytes(32, Qt::Uninitialized);
    // Eight 32-bit words cover the 32 bytes exactly. The buffer starts uninitialized, so its size
    // and this count must change together.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 8);
    return base64URL(bytes);
}

QString Pkce::codeChallenge(const QString& verifier)
{
    // The hash is taken over the verifier's 43 characters, not the 32 bytes behind them, because
    // the server hashes the code_verifier text that exchange sends later.
    return base64URL(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

QByteArray encodeForm(const QList<std::pair<QString, QString>>& fields)
{
    QList<QByteArray> pieces;
    for (const auto& [name, value] : fields) {
        QByteArray piece = name.toUtf8() + '=';
        // Whole code points are tested, not UTF-16 units: a letter stored as a surrogate pair
        // would otherwise be judged as two non-letters and its halves could not be turned into
        // UTF-8.
        const QList<uint> codePoints = value.toUcs4();
        for (const uint c : codePoints) {
            const bool plain = QChar::isLetterOrNumber(char32_t(c)) || QChar::isMark(char32_t(c)) || c == '-' ||
                               c == '.' || c == '_' || c == '~';
            const QByteArray utf8 = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1).toUtf8();
            // The value "a b/é" becomes "a%20b%2Fé", with é left as its two raw UTF-8 bytes. A
            // line feed is one hex digit, "A", which the padding below turns into "%0A". Names are
            // not encoded, so callers must pass plain ones.
            if (plain) {
                piece += utf8;
                continue;
            }
            for (const char byte : utf8)
                piece += '%' + QByteArray::number(uchar(byte), 16).toUpper().rightJustified(2, '0');
        }
        pieces << piece;
    }
    // Sorting makes the body independent of the order in which callers list the fields. It
    // compares whole "name=value" pieces, so "code=" comes before "code_verifier=".
    std::sort(pieces.begin(), pieces.end());
    return pieces.join('&');
}

std::optional<TokenAnswer> parseTokenAnswer(const QByteArray& body)
{
    const std::optional<JsonValue> parsed = JsonValue::parseObject(body);
    if (!parsed)
        return std::nullopt;
    const JsonValue& document = *parsed;
    const JsonValue* access = document.find("access_token");
    const JsonValue* expires = document.find("expires_in");
    const JsonValue* refresh = document.find("refresh_token");
    // The access token and a finite lifetime are required. The refresh token may be absent, but
    // one of another type, null included, rejects the whole answer.
    if (!access || access->type() != JsonValue::Type::string || !expires ||
        expires->type() != JsonValue::Type::number || !std::isfinite(expires->number().value) ||
        (refresh && refresh->type() != JsonValue::Type::string))
        return std::nullopt;
    // A lifetime beyond a year is no token's; clamped, the expiry stays a date.
    const double lifetime = std::clamp(expires->number().value, -1.0, 365.0 * 86400);
    // A negative lifetime is kept as no less than -1, which puts the expiry in the past, so the
    // next accessToken call refreshes instead of using the cache.
    return TokenAnswer{access->string(), lifetime, refresh ? std::optional<QString>(refresh->string()) : std::nullopt};
}

GoogleAuth::Endpoints GoogleAuth::googleEndpoints()
{
    // The trusted hosts are left to their default, GoogleHosts::google(), which covers all three
    // addresses; moving an endpoint to another host needs that list changed too.
    return {QUrl(QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth")),
            QUrl(QStringLiteral("https://oauth2.googleapis.com/token")),
            QUrl(QStringLiteral("https://openidconnect.googleapis.com/oauth2/v3/userinfo"))};
}

GoogleAuth::GoogleAuth(std::shared_ptr<CredentialStore> credentials, QNetworkAccessManager& network,
                       Endpoints endpoints, QObject* parent)
    : QObject(parent), m_credentials(std::move(credentials)), m_network(network), m_endpoints(std::move(endpoints))
{
    openBrowser = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    now = [] { return QDateTime::currentDateTimeUtc(); };
}

// Callers must name T, since it cannot be deduced from a lambda passed as a std::function. The
// work runs off this thread, so it must capture what it needs by value and not touch members.
template <typename T> void GoogleAuth::onWorker(std::function<T()> work, std::function<void(T)> then)
{
    // The keyring may take long to answer (its first connection, an unlock
    // prompt): the store is reached from a worker, never in a wait on this
    // thread. The answer comes back here, and not at all once this object is
    // gone; the work holds its own share of the store, which may outlive it.
    whenFinished(this, QtConcurrent::run(&credentialPool(), std::move(work)), std::move(then));
}

void GoogleAuth::status(std::function<void(Status)> done)
{
    onWorker<Status>(
        [store = m_credentials] {
            // Both values are read in one piece of work, so no save or clear queued from here can
            // fall between them.
            return Status{store->refreshToken().has_value(), store->accountEmail()};
        },
        std::move(done));
}

void GoogleAuth::signOut(std::function<void()> done)
{
    // Dropped at once, before the store is cleared, so an accessToken call made right after cannot
    // answer from the cache; its read of the store queues behind the clear.
    m_cached.reset();
    onWorker<bool>(
        [store = m_credentials] {
            store->clear();
            // A placeholder: onWorker cannot be used with void, because its second callback takes
            // a T.
            return true;
        },
        [done = std::move(done)](bool) {
            if (done)
                done();
        });
}

void GoogleAuth::signIn(const QString& clientID, std::function<void(DriveResult<QString>)> done)
{
    // Reports an early failure through the event loop, so the caller's callback does not run while
    // signIn is still on the stack. Being bound to this object, the queued call is dropped if the
    // object goes first.
    const auto fail = [this](std::function<void(DriveResult<QString>)> d, QString message) {
        QMetaObject::invokeMethod(
            this,
            [d = std::move(d), message] {
                d(DriveResult<QString>::failure({message, 0}));
            },
            Qt::QueuedConnection);
    };
    if (isBlank(clientID)) {
        fail(std::move(done), kNotConfigured);
        return;
    }
    // The verifier stays in this process until exchange sends it; the browser's address carries
    // only its hash. The state is a separate random value that ties the callback to this attempt.
    const QString verifier = Pkce::randomBase64URL();
    const QString state = Pkce::randomBase64URL();
    auto* listener = new LoopbackListener(state, this);
    if (!listener->open()) {
        listener->retire();
        fail(std::move(done), kListenerFailed);
        return;
    }
    // The port is known only once the listener is open. The same string goes to exchange, because
    // the token endpoint compares it with the one in the authorization request.
    const QString redirect = QStringLiteral("http://127.0.0.1:%1").arg(listener->port());
    QByteArray query;
    const QList<std::pair<QString, QString>> items{{QStringLiteral("client_id"), clientID},
                                                   {QStringLiteral("redirect_uri"), redirect},
                                                   {QStringLiteral("response_type"), QStringLiteral("code")},
                                                   {QStringLiteral("scope"), kScope},
                                                   {QStringLiteral("code_challenge"), Pkce::codeChallenge(verifier)},
                                                   {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
                                                   {QStringLiteral("state"), state},
                                                   {QStringLiteral("access_type"), QStringLiteral("offline")},
                                                   {QStringLiteral("prompt"), QStringLiteral("consent")}};
    // Values are encoded here, so the redirect's "://" becomes "%3A%2F%2F" and the space in the
    // scope "%20"; a "&" inside a client ID cannot start a new field.
    for (const auto& [key, value] : items)
        query += (query.isEmpty() ? "" : "&") + key.toUtf8() + '=' + QUrl::toPercentEncoding(value);
    QUrl url = m_endpoints.authorization;
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    QPointer<GoogleAuth> self(this);
    listener->wait(waitMs, [self, listener, state, verifier, clientID, redirect,
                            done = std::move(done)](std::optional<LoopbackCallback> callback) {
        // The browser's page may still be on its way out: the listener goes once it is.
        listener->retire();
        if (!self)
            return;
        if (!callback) {
            done(DriveResult<QString>::failure({kCancelled, 0}));
            return;
        }
        // Checked before the code is looked at, so a callback with a foreign state is reported as
        // a mismatch even when it has no code, and its code is never exchanged.
        if (callback->state != state) {
            done(DriveResult<QString>::failure({kStateMismatch, 0}));
            return;
        }
        if (!callback->code) {
            done(DriveResult<QString>::failure({kCancelled, 0}));
            return;
        }
        self->exchange(clientID, *callback->code, verifier, redirect, done);
    });
    // Opened last, when the listener is already waiting: a browser may come back very quickly.
    openBrowser(url);
}

// Second half of signIn, in three chained steps: tokens, e-mail address, store. A failure in the
// first or last ends the sign-in, while a missing address does not.
void GoogleAuth::exchange(const QString& clientID, const QString& code, const QString& verifier,
                          const QString& redirect, std::function<void(DriveResult<QString>)> done)
{
    QPointer<GoogleAuth> self(this);
    requestToken({{QStringLiteral("client_id"), clientID},
                  {QStringLiteral("code"), code},
                  {QStringLiteral("code_verifier"), verifier},
                  {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                  {QStringLiteral("redirect_uri"), redirect}},
                 [self, clientID, done](std::optional<TokenAnswer> answer, QString error) {
                     if (!self)
                         return;
                     if (!answer) {
                         done(DriveResult<QString>::failure({kTokenFailed + error, 0}));
                         return;
                     }
                     // The lifetime counts from the arrival of the answer: 3599 seconds become
                     // 3,599,000 ms added to now().
                     const Token token{answer->accessToken, self->now().addMSecs(qint64(answer->expiresIn * 1000))};
                     // An answer without a refresh token passes an empty string to save;
                     // accessToken treats an empty stored token as not configured.
                     const QString refresh = answer->refreshToken.value_or(QString());
                     // self is used unchecked in the callbacks below because neither fetchEmail
                     // nor onWorker calls back once this object is gone.
                     self->fetchEmail(token.accessToken, [self, token, refresh, clientID, done](QString email) {
                         self->onWorker<std::optional<QString>>(
                             [store = self->m_credentials, refresh, clientID, email] {
                                 return store->save(refresh, clientID, email);
                             },
                             [self, token, email, done](std::optional<QString> error) {
                                 // A sign-in that could not be kept is no sign-in: the
                                 // previous one, still stored, stays in force.
                                 if (error) {
                                     done(DriveResult<QString>::failure({*error, 0}));
                                     return;
                                 }
                                 // Cached only after the save succeeded, so the token in memory
                                 // belongs to the sign-in in the store.
                                 self->m_cached = token;
                                 done({email, {}});
                             });
                     });
                 });
}

// Shared by exchange and accessToken. done gets either a token and an empty text, or no token and
// the reason, and is queued even when the endpoint is refused before sending.
void GoogleAuth::requestToken(const QList<std::pair<QString, QString>>& form,
                              std::function<void(std::optional<TokenAnswer>, QString)> done)
{
    // The form carries the sign-in code or the refresh token.
    if (!m_endpoints.trusted.allows(m_endpoints.token)) {
        QMetaObject::invokeMethod(
            this,
            [done = std::move(done), address = shownAddress(m_endpoints.token)] {
                done(std::nullopt, kUntrusted.arg(address));
            },
            Qt::QueuedConnection);
        return;
    }
    QNetworkRequest r(m_endpoints.token);
    r.setTransferTimeout(kTimeoutMs);
    // Makes Qt wait for approval of each redirect; readGoogleAnswer supplies the approval, so a
    // request set up this way must have its reply passed there.
    askBeforeRedirects(r);
    r.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    QNetworkReply* reply = m_network.post(r, encodeForm(form));
    readGoogleAnswer(reply, m_endpoints.trusted, kLargestAnswerBytes, this,
                     [done = std::move(done)](GoogleAnswer answer) {
                         switch (answer.outcome) {
                         case GoogleAnswer::Outcome::transportFailed:
                             done(std::nullopt, answer.detail);
                             return;
                         case GoogleAnswer::Outcome::tooLarge:
                             done(std::nullopt, kTooLarge);
                             return;
                         case GoogleAnswer::Outcome::redirectRefused:
                             done(std::nullopt, kRedirectRefused.arg(answer.detail));
                             return;
                         case GoogleAnswer::Outcome::answered:
                             break;
                         }
                         // "Answered" only means that the server replied: a 400 for an expired
                         // code arrives here too, with Google's explanation in the body.
                         if (!answer.succeeded()) {
                             // Google's error object, shortened: a page of any size
                             // must not become a label of the same size.
                             done(std::nullopt, leadingText(answer.body).value_or(QStringLiteral("알 수 없는 오류")));
                             return;
                         }
                         const std::optional<TokenAnswer> token = parseTokenAnswer(answer.body);
                         done(token, token ? QString() : QStringLiteral("응답을 해석할 수 없습니다"));
                     });
}

void GoogleAuth::fetchEmail(const QString& accessToken, std::function<void(QString)> done)
{
    // The address is only shown: a failure of any kind leaves it empty.
    if (!m_endpoints.trusted.allows(m_endpoints.userInfo)) {
        QMetaObject::invokeMethod(
            this, [done = std::move(done)] { done(QString()); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest r(m_endpoints.userInfo);
    r.setTransferTimeout(kTimeoutMs);
    askBeforeRedirects(r);
    r.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    QNetworkReply* reply = m_network.get(r);
    readGoogleAnswer(
        reply, m_endpoints.trusted, kLargestAnswerBytes, this, [done = std::move(done)](GoogleAnswer answer) {
            QString email;
            const std::optional<JsonValue> info =
                answer.outcome == GoogleAnswer::Outcome::answered ? JsonValue::parseObject(answer.body) : std::nullopt;
            // A refused, broken, oversized or unparsable answer leaves info empty, and an error
            // object without an "email" string finds no value; both end in an empty address.
            const JsonValue* value = info ? info->find("email") : nullptr;
            if (value && value->type() == JsonValue::Type::string)
                email = value->string();
            done(email);
        });
}

void GoogleAuth::accessToken(std::function<void(DriveResult<QString>)> answer)
{
    // With a 3600-second token the cache serves the first 3540 seconds. At exactly 60 seconds left
    // it refreshes, so a token handed out has time to be used.
    if (m_cached && m_cached->expiresAt > now().addSecs(60)) {
        QMetaObject::invokeMethod(
            this,
            [answer = std::move(answer), token = m_cached->accessToken] {
                answer({token, {}});
            },
            Qt::QueuedConnection);
        return;
    }
    // Carries both values back from a single trip to the worker, so the refresh token is read
    // together with the client ID it is sent with.
    struct Stored {
        std::optional<QString> refresh;
        std::optional<QString> client;
    };
    QPointer<GoogleAuth> self(this);
    onWorker<Stored>(
        [store = m_credentials] {
            return Stored{store->refreshToken(), store->clientID()};
        },
        [self, answer = std::move(answer)](Stored stored) {
            if (!stored.refresh || !stored.client || stored.refresh->isEmpty()) {
                answer(DriveResult<QString>::failure({kNotConfigured, 0}));
                return;
            }
            self->requestToken(
                {{QStringLiteral("client_id"), *stored.client},
                 {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                 {QStringLiteral("refresh_token"), *stored.refresh}},
                [self, answer](std::optional<TokenAnswer> token, QString error) {
                    if (!self)
                        return;
                    if (!token) {
                        answer(DriveResult<QString>::failure({kRefreshFailed + kTokenFailed + error, 0}));
                        return;
                    }
                    // Replaces the cached token, so later calls skip the store and the network
                    // until this one nears its end.
                    self->m_cached = Token{token->accessToken, self->now().addMSecs(qint64(token->expiresIn * 1000))};
                    answer({token->accessToken, {}});
                });
        });
}

} // namespace vesperon

#include "moc_GoogleAuth.cpp"
