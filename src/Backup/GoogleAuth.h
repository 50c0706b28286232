#pragma once

#include "BackupService.h"
#include "DriveClient.h"
#include "GoogleHosts.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

namespace vesperon {

class CredentialStore;

// The PKCE pieces of a sign-in, RFC 7636 S256.
namespace Pkce {
// 43 characters of base64url from 32 bytes of the system's secure generator.
QString randomBase64URL();
QString codeChallenge(const QString& verifier);
} // namespace Pkce

// A form body: each value percent-encoded except letters, marks, digits and
// "-._~"; the pieces sorted; joined by "&".
QByteArray encodeForm(const QList<std::pair<QString, QString>>& fields);

// The token endpoint's answer: the access token, its lifetime in seconds and
// the refresh token when one came.
struct TokenAnswer {
    QString accessToken;
    double expiresIn = 0;
    std::optional<QString> refreshToken;
};
std::optional<TokenAnswer> parseTokenAnswer(const QByteArray& body);

// The Google account of the backup: an OAuth authorization-code sign-in with
// PKCE and a loopback redirect, the access token held in memory only and
// refreshed a minute before it runs out, the rest kept in the credential
// store. No client secret exists. The code, the tokens and the browser's way
// back go only to addresses the trusted hosts allow; a server's failure text
// is read to a bound and shown shortened. Lives on the main thread; the
// credential store is reached from a worker of its own, one call at a time,
// and is shared with that work: a call the keyring keeps waiting holds the
// store until it returns, also when this object has gone meanwhile.
class GoogleAuth : public QObject, public BackupAccount {
    Q_OBJECT

public:
    struct Endpoints {
        QUrl authorization; // ".../o/oauth2/v2/auth"
        QUrl token;         // ".../token"
        QUrl userInfo;      // ".../oauth2/v3/userinfo"
        GoogleHosts trusted = GoogleHosts::google();
    };
    static Endpoints googleEndpoints();

    static inline const QString kNotConfigured = QStringLiteral("구글 클라이언트 ID가 설정되지 않았습니다.");
    static inline const QString kCancelled = QStringLiteral("로그인이 취소되었습니다.");
    static inline const QString kStateMismatch = QStringLiteral("로그인 응답이 요청과 일치하지 않습니다.");
    static inline const QString kListenerFailed =
        QStringLiteral("로그인 응답을 받을 수 없습니다: 포트를 열지 못했습니다");
    static inline const QString kScope = QStringLiteral("https://www.googleapis.com/auth/drive.file email");
    static constexpr qint64 kWaitMs = 300 * 1000;
    // A token or user-info answer is a few hundred bytes.
    static constexpr qint64 kLargestAnswerBytes = 64 * 1024;

    GoogleAuth(std::shared_ptr<CredentialStore> credentials, QNetworkAccessManager& network, Endpoints endpoints,
               QObject* parent = nullptr);

    // Seams for tests: the browser, the clock and the wait for the browser.
    std::function<void(const QUrl&)> openBrowser;
    std::function<QDateTime()> now;
    qint64 waitMs = kWaitMs;

    void status(std::function<void(Status)> done) override;
    void signIn(const QString& clientID, std::function<void(DriveResult<QString>)> done) override;
    void signOut(std::function<void()> done) override;
    // A valid access token, refreshed when the cached one has a minute or less.
    void accessToken(std::function<void(DriveResult<QString>)> answer);

private:
    struct Token {
        QString accessToken;
        QDateTime expiresAt;
    };
    template <typename T> void onWorker(std::function<T()> work, std::function<void(T)> then);
    void requestToken(const QList<std::pair<QString, QString>>& form,
                      std::function<void(std::optional<TokenAnswer>, QString)> done);
    // The account's e-mail address; empty when it cannot be learnt.
    void fetchEmail(const QString& accessToken, std::function<void(QString)> done);
    void exchange(const QString& clientID, const QString& code, const QString& verifier, const QString& redirect,
                  std::function<void(DriveResult<QString>)> done);

    std::shared_ptr<CredentialStore> m_credentials;
    QNetworkAccessManager& m_network;
    Endpoints m_endpoints;
    std::optional<Token> m_cached;
};

} // namespace vesperon
