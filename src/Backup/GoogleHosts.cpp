/*
 * Decides which addresses a request may reach and holds redirects to the same list. A GoogleHosts
 * value compares scheme, host and port, ignoring the path. askBeforeRedirects makes Qt pause at
 * each redirect, and followRedirectsWithin then approves the target or aborts the reply; a request
 * needs both, since Qt does not go on without the approval.
 */
#include "GoogleHosts.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <utility>

namespace vesperon {

namespace {

constexpr int kRedirectsFollowed = 5;

int portOf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}

} // namespace

GoogleHosts GoogleHosts::google()
{
    GoogleHosts hosts;
    for (const char* host :
         {"accounts.google.com", "oauth2.googleapis.com", "openidconnect.googleapis.com", "www.googleapis.com"})
        hosts.m_origins.append({QStringLiteral("https"), QString::fromLatin1(host), 443});
    return hosts;
}

GoogleHosts GoogleHosts::including(const QUrl& origin) const
{
    GoogleHosts wider = *this;
    // An invalid or hostless address adds nothing, and the copy equals this list.
    if (origin.isValid() && !origin.host().isEmpty())
        wider.m_origins.append({origin.scheme().toLower(), origin.host().toLower(), portOf(origin)});
    return wider;
}

bool GoogleHosts::allows(const QUrl& url) const
{
    if (!url.isValid() || url.isRelative() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    const QString host = url.host().toLower();
    const int port = portOf(url);
    for (const Origin& origin : m_origins) {
        if (origin.scheme == scheme && origin.host == host && origin.port == port)
            return true;
    }
    return false;
}

void askBeforeRedirects(QNetworkRequest& request)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kRedirectsFollowed);
}

void followRedirectsWithin(QNetworkReply* reply, const GoogleHosts& hosts, std::function<void(const QUrl&)> refused)
{
    QObject::connect(reply, &QNetworkReply::redirected, reply,
                     [reply, hosts, refused = std::move(refused)](const QUrl& to) {
                         // A relative Location is resolved by Qt before it asks.
                         const QUrl target = reply->url().resolved(to);
                         if (hosts.allows(target)) {
                             emit reply->redirectAllowed();
                             return;
                         }
                         // Must come before abort, which emits finished at once:
                         // readGoogleAnswer's handler there looks for the refused address to tell
                         // this from a broken transfer.
                         if (refused)
                             refused(target);
                         reply->abort();
                     });
}

} // namespace vesperon
