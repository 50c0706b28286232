#include "GoogleReply.h"

#include <QNetworkReply>
#include <QPointer>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <memory>
#include <utility>

namespace vesperon {

namespace {

struct Reading {
    QByteArray body;
    bool tooLarge = false;
    bool enoughOfTheError = false;
    std::optional<QUrl> refused;
};

// Cuts a UTF-8 sequence that the bound split, so the kept start of an error
// page still reads as text.
void dropSplitSequence(QByteArray& bytes)
{
    for (qsizetype back = 1; back <= 4 && back <= bytes.size(); ++back) {
        const uchar c = uchar(bytes[bytes.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        const qsizetype length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        if (length > back)
            bytes.truncate(bytes.size() - back);
        return;
    }
}

int statusOf(const QNetworkReply& reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

} // namespace

void readGoogleAnswer(QNetworkReply* reply, const GoogleHosts& hosts, qint64 largestBody, QObject* context,
                      std::function<void(GoogleAnswer)> done)
{
    auto reading = std::make_shared<Reading>();
    followRedirectsWithin(reply, hosts, [reading](const QUrl& to) { reading->refused = to; });
    // The body is taken as it comes, so Qt's own buffer never holds more than
    // one arrival, and a body past its bound stops the transfer.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, reading, largestBody] {
        if (reading->tooLarge || reading->enoughOfTheError) {
            reply->skip(reply->bytesAvailable());
            return;
        }
        const int status = statusOf(*reply);
        const bool success = status >= 200 && status <= 299;
        const qint64 bound = success ? largestBody : kErrorBodyBytes;
        reading->body += reply->read(bound + 1 - reading->body.size());
        if (reading->body.size() <= bound)
            return;
        if (success) {
            reading->tooLarge = true;
            reading->body.clear();
        } else {
            reading->enoughOfTheError = true;
            reading->body.truncate(bound);
            dropSplitSequence(reading->body);
        }
        // A reply whose last bytes have all come is ending anyway (and Qt
        // warns when one is aborted that has its error already).
        if (!reply->isFinished())
            reply->abort();
    });
    QPointer<QObject> guard(context);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, reading, guard, done = std::move(done)] {
        reply->deleteLater();
        if (!guard)
            return;
        GoogleAnswer answer;
        answer.status = statusOf(*reply);
        if (reading->refused) {
            answer.outcome = GoogleAnswer::Outcome::redirectRefused;
            answer.detail = reading->refused->toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
        } else if (reading->tooLarge) {
            answer.outcome = GoogleAnswer::Outcome::tooLarge;
        } else if (reading->enoughOfTheError) {
            answer.outcome = GoogleAnswer::Outcome::answered;
            answer.body = std::move(reading->body);
        } else if (reply->error() != QNetworkReply::NoError && (answer.status < 300 || answer.status > 599)) {
            // A transfer that broke off (or never began): whatever came is no answer.
            // A status of 3xx to 5xx with a body Qt calls an error is still the server's word.
            answer.outcome = GoogleAnswer::Outcome::transportFailed;
            answer.detail = reply->errorString();
        } else {
            answer.outcome = GoogleAnswer::Outcome::answered;
            answer.body = std::move(reading->body);
            answer.location = reply->rawHeader("Location");
        }
        done(std::move(answer));
    });
}

std::optional<QString> leadingText(const QByteArray& utf8, int characters)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(utf8);
    if (decoder.hasError())
        return std::nullopt;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, decoded);
    qsizetype end = decoded.size();
    for (int count = 0; count < characters; ++count) {
        if (graphemes.toNextBoundary() < 0) {
            end = decoded.size();
            break;
        }
        end = graphemes.position();
    }
    return decoded.left(end);
}

} // namespace vesperon
