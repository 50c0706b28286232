#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkReply;
class QNetworkRequest;

namespace vesperon {

// Where the Google clients may send a request that carries the account's token,
// a refresh token, a sign-in code or an upload session: https on the few
// Google hosts they talk to, nothing else. A test widens its copy with the
// origin of its local server; the program never does. A plain value, any thread.
class GoogleHosts {
public:
    // https on accounts.google.com, oauth2.googleapis.com,
    // openidconnect.googleapis.com and www.googleapis.com, port 443.
    static GoogleHosts google();

    // This list and one more origin: the scheme, host and port of `origin`.
    GoogleHosts including(const QUrl& origin) const;

    // True for an address of one of the origins, without user name or password.
    bool allows(const QUrl& url) const;

private:
    struct Origin {
        QString scheme;
        QString host;
        int port = -1;
    };
    QList<Origin> m_origins;
};

// Sets the request to ask before it follows a redirect; pair it with
// followRedirectsWithin on the reply.
void askBeforeRedirects(QNetworkRequest& request);

// Follows a redirect of the reply only to an address the hosts allow, so the
// request's headers (the token) never reach another host; any other redirect
// aborts the reply after calling `refused` with the address. Same thread as the reply.
void followRedirectsWithin(QNetworkReply* reply, const GoogleHosts& hosts, std::function<void(const QUrl&)> refused);

} // namespace vesperon
