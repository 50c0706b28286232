/*
 * Carries the HTTP side of the online translators. post() starts a JSON request and hands back a
 * cancel function; the reply then ends through its finished signal, which reports a status and
 * body, or nothing when no HTTP status arrived. A flag shared by the two reply handlers tells an
 * oversized answer from a failed one.
 */
#include "OnlineTranslation.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace vesperon::OnlineTranslation {

// The queue's 4.0 s give 4000 + 2000 = 6000 ms.
int requestTimeoutMs(double attemptSeconds)
{
    return int(attemptSeconds * 1000) + requestMarginMs;
}

QUrl endpoint(const QUrl& fixed, const std::optional<QUrl>& origin)
{
    if (!origin)
        return fixed;
    // Path and query stay those of `fixed`. An origin without a port gives -1, which clears the
    // port.
    QUrl url = fixed;
    url.setScheme(origin->scheme());
    url.setHost(origin->host());
    url.setPort(origin->port());
    return url;
}

SermonTranslating::Cancel post(QNetworkAccessManager& network, QNetworkRequest request, const QByteArray& body,
                               int timeoutMs, std::function<void(std::optional<Answer>)> done)
{
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(timeoutMs);
    // A redirect would carry the key to wherever it points: none is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QPointer<QNetworkReply> reply = network.post(request, body);
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge](qint64 received, qint64) {
        // The flag is set before abort(), because abort() emits finished at once and that handler
        // reads it.
        if (received > maximumAnswerBytes && !*tooLarge) {
            *tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, tooLarge, done = std::move(done)] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (*tooLarge) {
            done(Answer{200, {}});
            return;
        }
        if (!status.isValid()) {
            done(std::nullopt);
            return;
        }
        done(Answer{status.toInt(), reply->readAll()});
    });
    return [reply] {
        if (!reply)
            return;
        // Disconnected first, so that the finished signal from abort() cannot call `done`. That
        // handler's deleteLater() is then lost too, hence the one here.
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    };
}

SermonTranslating::Cancel later(std::function<void(TranslationResult)> done, TranslationResult result)
{
    auto cancelled = std::make_shared<bool>(false);
    QTimer::singleShot(0, [cancelled, done = std::move(done), result = std::move(result)] {
        if (!*cancelled)
            done(result);
    });
    return [cancelled] { *cancelled = true; };
}

} // namespace vesperon::OnlineTranslation
