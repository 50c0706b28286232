/*
 * Fetches the church's services over HTTP and decodes the JSON reply into a Feed or a Failure.
 * fetch checks the code, builds the URL with servicesURL and sends the request; when the reply
 * ends, outcomeOf weighs the abort flags, the HTTP status and the body, in that order. Decoding is
 * strict: the read functions throw at the first wrong field, and readFeed turns that into no feed
 * at all. readCode and saveCode keep the connection code in the SecretStore as UTF-8.
 */
#include "Liturgo.h"

#include <Platform/Json/JsonValue.h>
#include <Platform/Settings/SecretStore.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

namespace vesperon::Liturgo {

QString Failure::description() const
{
    // Only rejected and unreachable carry a text of their own. The unreadable case breaks out to
    // the general message at the end, which also gives the function a return on every path.
    switch (m_case) {
    case Case::rejected:
        return m_text;
    case Case::unreachable:
        return QStringLiteral("Liturgo에 연결하지 못했습니다: ") + m_text;
    case Case::notConfigured:
        return QStringLiteral("Liturgo 주소와 연결 코드를 넣어 주세요");
    case Case::badAddress:
        return QStringLiteral("Liturgo 주소가 올바르지 않습니다");
    case Case::unreadable:
        break;
    }
    return QStringLiteral("Liturgo이 알 수 없는 응답을 보냈습니다");
}

namespace {

// Reads digits [at, at + count) as a number; -1 when any is not an ASCII digit.
int digits(const QString& text, qsizetype at, qsizetype count)
{
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        // The bounds check lets callers ask for fixed positions in a text of any length: one that
        // is too short gives -1.
        if (i >= text.size() || text[i] < u'0' || text[i] > u'9')
            return -1;
        value = value * 10 + (text[i].unicode() - u'0');
    }
    return value;
}

bool isAt(const QString& text, qsizetype at, char16_t c)
{
    return at < text.size() && text[at] == c;
}

} // namespace

std::optional<QDateTime> parseDate(const QString& text)
{
    // yyyy-mm-ddThh:mm:ss
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    // Since digits gives -1 for anything malformed, one test covers all six numbers; the
    // separators are checked by position.
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || !isAt(text, 4, u'-') ||
        !isAt(text, 7, u'-') || !isAt(text, 10, u'T') || !isAt(text, 13, u':') || !isAt(text, 16, u':'))
        return std::nullopt;
    // The fixed part is 19 characters long; a fraction or the zone starts here.
    qsizetype at = 19;
    int milliseconds = 0;
    if (isAt(text, at, u'.')) {
        ++at;
        const qsizetype start = at;
        int scale = 100;
        // ".25" gives 200 + 50 = 250. After three digits the scale is 0, so further digits are
        // consumed without effect: ".1239" gives 123.
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
            milliseconds += scale * (text[at].unicode() - u'0');
            scale /= 10;
            ++at;
        }
        // A point with no digit after it is refused.
        if (at == start)
            return std::nullopt;
    }
    int offsetSeconds = 0;
    if (isAt(text, at, u'Z')) {
        ++at;
    } else if (isAt(text, at, u'+') || isAt(text, at, u'-')) {
        const int sign = text[at] == u'-' ? -1 : 1;
        const int offsetHours = digits(text, at + 1, 2);
        const int offsetMinutes = digits(text, at + 4, 2);
        if (offsetHours < 0 || offsetMinutes < 0 || !isAt(text, at + 3, u':') || offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
        // Sign, two digits, colon and two digits make six characters.
        at += 6;
    } else {
        // A time without a zone is refused, as it would not name one moment.
        return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, milliseconds);
    // Range errors surface here: digits accepts month 13 or hour 24, QDate and QTime do not.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // The offset is subtracted to reach UTC: 11:00 at +09:00 has an offset of 32400 seconds and
    // becomes 02:00 UTC.
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

namespace {

// Decoding stops at the first field that is not what the reply must hold.
struct Undecodable {};

const JsonValue::Object& object(const JsonValue& value)
{
    if (value.type() != JsonValue::Type::object)
        throw Undecodable{};
    return value.object();
}

const JsonValue& required(const JsonValue& parent, std::string_view key)
{
    // The parent must already be known to be an object. Null is treated like a missing member.
    const JsonValue* value = parent.find(key);
    if (!value || value->isNull())
        throw Undecodable{};
    return *value;
}

QString text(const JsonValue& value)
{
    if (value.type() != JsonValue::Type::string)
        throw Undecodable{};
    return value.string();
}

qint64 integer(const JsonValue& value)
{
    // A number that has no integer form is refused rather than rounded.
    if (value.type() != JsonValue::Type::number || !value.number().integer)
        throw Undecodable{};
    return *value.number().integer;
}

const JsonValue::Array& array(const JsonValue& value)
{
    if (value.type() != JsonValue::Type::array)
        throw Undecodable{};
    return value.array();
}

// Missing and null are both absent; anything present must be of the type.
template <typename T, typename Read> std::optional<T> optional(const JsonValue& parent, std::string_view key, Read read)
{
    const JsonValue* value = parent.find(key);
    if (!value || value->isNull())
        return std::nullopt;
    return read(*value);
}

Song readSong(const JsonValue& value)
{
    // Called only for its check: it throws before find is used on something that is no object.
    object(value);
    Song song;
    song.id = text(required(value, "id"));
    song.title = text(required(value, "title"));
    song.key = optional<QString>(value, "key", text);
    song.arrangement = optional<QStringList>(value, "arrangement", [](const JsonValue& labels) {
        QStringList list;
        // One label that is not a string fails the whole feed, not just this song.
        for (const JsonValue& label : array(labels))
            list.append(text(label));
        return list;
    });
    return song;
}

Item readItem(const JsonValue& value)
{
    object(value);
    Item item;
    item.position = integer(required(value, "position"));
    item.kind = text(required(value, "kind"));
    item.title = text(required(value, "title"));
    item.note = optional<QString>(value, "note", text);
    item.leader = optional<QString>(value, "leader", text);
    item.minutes = optional<qint64>(value, "minutes", integer);
    item.key = optional<QString>(value, "key", text);
    item.song = optional<Song>(value, "song", readSong);
    return item;
}

Service readService(const JsonValue& value)
{
    object(value);
    Service service;
    service.id = text(required(value, "id"));
    service.name = text(required(value, "name"));
    const std::optional<QDateTime> startsAt = parseDate(text(required(value, "startsAt")));
    if (!startsAt)
        throw Undecodable{};
    service.startsAt = *startsAt;
    const JsonValue& updatedAt = required(value, "updatedAt");
    // Any number will do here, fractions included, unlike the fields read through integer.
    if (updatedAt.type() != JsonValue::Type::number)
        throw Undecodable{};
    service.updatedAt = updatedAt.number().value;
    for (const JsonValue& item : array(required(value, "items")))
        service.items.append(readItem(item));
    return service;
}

} // namespace

std::optional<Feed> readFeed(const QByteArray& body)
{
    // A syntax error and a wrong field end the same way: the partly filled feed is discarded and
    // the caller gets none.
    try {
        const JsonValue root = JsonValue::parse(body);
        object(root);
        Feed feed;
        const JsonValue& church = required(root, "church");
        object(church);
        feed.church.id = text(required(church, "id"));
        feed.church.name = text(required(church, "name"));
        for (const JsonValue& service : array(required(root, "services")))
            feed.services.append(readService(service));
        return feed;
    } catch (const Undecodable&) {
    } catch (const JsonValue::SyntaxError&) {
    }
    return std::nullopt;
}

std::optional<ServerError> readServerError(const QByteArray& body)
{
    const std::optional<JsonValue> root = JsonValue::parseObject(body);
    if (!root)
        return std::nullopt;
    // Only a string under "error" counts; otherwise outcomeOf falls back to naming the status.
    const JsonValue* error = root->find("error");
    if (!error || error->type() != JsonValue::Type::string)
        return std::nullopt;
    return ServerError{error->string()};
}

QUrl servicesURL(const QString& address)
{
    QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A URL without a host would send the code to whatever the path names.
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        throw Failure(Failure::Case::badAddress);
    // Trailing slashes go before the endpoint is added, so a path of "/app//" becomes
    // "/app/api/vesperon/services" and an empty path still works.
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + QStringLiteral("/api/vesperon/services"));
    return url;
}

namespace {

// The transport's failures the operator most meets, in Korean; Qt's own
// (English) text for the rest.
QString transportText(QNetworkReply::NetworkError error, const QString& qtText)
{
    switch (error) {
    // Qt's transfer time-out aborts the reply, which can then report itself as cancelled, so both
    // codes read as a time-out. The aborts made by fetch are sorted out by their flags before this
    // is asked.
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return QStringLiteral("요청한 시간이 초과되었습니다.");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("지정된 호스트 이름의 서버를 찾을 수 없습니다.");
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("서버에 연결할 수 없습니다.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("SSL 오류가 발생하여 서버에 보안 연결을 할 수 없습니다.");
    default:
        return qtText;
    }
}

Outcome outcomeOf(QNetworkReply& reply, bool tooLarge, bool pastDeadline)
{
    // The two flags come before the reply's own error, because both stand for an abort and the
    // reply could not tell which one it was.
    if (pastDeadline)
        return {std::nullopt,
                Failure(Failure::Case::unreachable, transportText(QNetworkReply::TimeoutError, reply.errorString()))};
    if (tooLarge)
        return {std::nullopt, Failure(Failure::Case::unreadable)};
    const QVariant statusAttribute = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP answer came, so this is a connection failure. A status such as 401
    // also sets a Qt error, but there the body is still read for the server's own message.
    if (!statusAttribute.isValid() && reply.error() != QNetworkReply::NoError)
        return {std::nullopt, Failure(Failure::Case::unreachable, transportText(reply.error(), reply.errorString()))};
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    const QByteArray body = reply.read(maximumReplyBytes + 1);
    if (status >= 200 && status <= 299) {
        if (std::optional<Feed> feed = readFeed(body))
            return {std::move(feed), std::nullopt};
        return {std::nullopt, Failure(Failure::Case::unreadable)};
    }
    // The server's own words are preferred; without them the status is shown, for example "(404)".
    if (const std::optional<ServerError> error = readServerError(body))
        return {std::nullopt, Failure(Failure::Case::rejected, error->error)};
    return {std::nullopt, Failure(Failure::Case::rejected, QStringLiteral("Liturgo이 거절했습니다 (%1)").arg(status))};
}

void deliverLater(QObject* context, std::function<void(Outcome)> done, Outcome outcome)
{
    // Runs done on a later turn of the event loop, so a caller is not called back while still
    // inside fetch. If the context is destroyed first, done is not called.
    QTimer::singleShot(0, context, [done = std::move(done), outcome = std::move(outcome)] { done(outcome); });
}

} // namespace

void fetch(QNetworkAccessManager& network, const QString& address, const std::optional<QString>& code, QObject* context,
           std::function<void(Outcome)> done, int timeoutMs, int deadlineMs)
{
    if (!code || code->isEmpty())
        return deliverLater(context, std::move(done), {std::nullopt, Failure(Failure::Case::notConfigured)});
    QUrl url;
    try {
        // The throw stops here: a bad address reaches the caller through done, like the other
        // failures.
        url = servicesURL(address);
    } catch (const Failure& failure) {
        return deliverLater(context, std::move(done), {std::nullopt, failure});
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    // The bearer goes with a redirect only to the same scheme, host and port.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader("Authorization", "Bearer " + code->toUtf8());
    QNetworkReply* reply = network.get(request);
    // Shared between the handler that sets it and the one that reads it at the end, both of which
    // run after fetch has returned.
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge](qint64 received, qint64) {
        if (received > maximumReplyBytes && !*tooLarge) {
            *tooLarge = true;
            // The flag is set first because abort can emit finished before it returns, and the
            // handler below reads the flag at that moment.
            reply->abort();
        }
    });
    // The transfer time-out only counts silence: a trickle of bytes would
    // keep the import waiting for ever without a deadline for the whole.
    auto pastDeadline = std::make_shared<bool>(false);
    // Tied to the reply, so the timer's call is dropped once the reply is deleted.
    QTimer::singleShot(deadlineMs, reply, [reply, pastDeadline] {
        // The reply can be finished but not yet deleted; it must not be marked late then.
        if (reply->isFinished())
            return;
        *pastDeadline = true;
        reply->abort();
    });
    // With the context as receiver, done is not called once the context is gone.
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, tooLarge, pastDeadline, done = std::move(done)] {
        // Deferred, since the reply is still emitting its signal and is read on the next line.
        reply->deleteLater();
        done(outcomeOf(*reply, *tooLarge, *pastDeadline));
    });
    // Without the context the reply still ends and is freed.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

std::optional<QString> readCode(SecretStore& secrets)
{
    const SecretStore::Read read =
        secrets.read(QString::fromUtf16(keychainService), QString::fromUtf16(keychainAccount));
    // Any status other than found reads as no code, which fetch reports as not configured.
    if (read.status != SecretStore::Read::Status::found)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString code = decoder.decode(read.bytes);
    // Bytes that are not valid UTF-8 give none instead of a code with replacement characters in
    // it.
    if (decoder.hasError())
        return std::nullopt;
    return code;
}

QString saveCode(SecretStore& secrets, const QString& code)
{
    const SecretStore::Outcome outcome =
        secrets.write(QString::fromUtf16(keychainService), QString::fromUtf16(keychainAccount), code.toUtf8());
    // An empty string means the code was stored; otherwise the store's error text is returned.
    return outcome.ok ? QString() : outcome.error;
}

} // namespace vesperon::Liturgo
