/*
 * Turns received bytes into an HTTP request and a response into bytes to send.
 * HTTPRequest::parse() looks at the data from its start on each call and reports a request with
 * the bytes it used, a need for more, or an error status. It is strict wherever two readers could
 * understand the same bytes differently, above all about where a body ends. On the way out, the
 * factory functions of HTTPResponse fill in type, body and headers, and serialize() adds the fixed
 * headers and the length.
 */
#include "HTTPMessage.h"

#include <Platform/Json/JsonWriter.h>

#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace vesperon {
namespace {

const QByteArray blankLine("\r\n\r\n", 4);

// None when the bytes are not valid UTF-8. A sequence cut off at the end counts as an error too,
// because the decoder keeps no state for a later call.
std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// None when a "%" is not followed by two hexadecimal digits or the decoded
// bytes are not UTF-8.
std::optional<QString> percentDecoded(const QByteArray& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes.append(text[i]);
            continue;
        }
        // Both digits must lie inside the text: "%41" passes, while "%4" at the end is refused.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // "%2F" gives 2 * 16 + 15 = 47, the slash. Bytes are collected first and decoded together,
        // since one character may be spread over several escapes.
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    return strictUtf8(bytes);
}

// Decodes a key or value of the query and, unlike the path, never fails: with a broken escape such
// as "100%" the text is kept as it stands, apart from its pluses.
QString queryPart(QByteArray text)
{
    // Done before the escapes are decoded, so that "%2B" still yields a real plus sign.
    text.replace('+', ' ');
    if (std::optional<QString> decoded = percentDecoded(text))
        return *decoded;
    return QString::fromUtf8(text);
}

bool isHorizontalSpace(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Strips spaces and tabs only. QString::trimmed() would also take a carriage return or line feed
// off the ends, and parse() could then no longer refuse it.
QString trimmedHorizontally(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isHorizontalSpace(text[start]))
        ++start;
    while (end > start && isHorizontalSpace(text[end - 1]))
        --end;
    return text.sliced(start, end - start).toString();
}

// The ASCII characters that HTTP allows in a header name; a space, a colon or a letter outside
// ASCII is not among them.
bool isTokenCharacter(QChar c)
{
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    return QStringView(u"!#$%&'*+-.^_`|~").contains(c);
}

// The body length that every Content-Length line names: each line a list of
// digits-only values, all equal. A sign, a second different length or an
// empty item is refused, since another reader might take another length.
std::optional<qint64> agreedLength(const QStringList& lengthLines)
{
    // "5, 5" agrees on 5, while "5, 6" and "5," give none. So does an empty list, which is why
    // parse() calls this only when there is a line.
    std::optional<qint64> agreed;
    for (const QString& line : lengthLines) {
        for (const QString& item : line.split(u',')) {
            const QString digits = trimmedHorizontally(item);
            if (digits.isEmpty() ||
                !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
                return std::nullopt;
            // Digits alone can still be too large for 64 bits, and that gives none as well.
            const std::optional<qint64> value = HTTPRequest::parseInteger(digits);
            if (!value || (agreed && *agreed != *value))
                return std::nullopt;
            agreed = value;
        }
    }
    return agreed;
}

// Whether the blank line may still arrive so that the head ends within the
// limit: some start at or before the limit whose bytes so far begin CR LF CR LF.
bool blankLineMayStillEndHead(const QByteArray& data)
{
    // Only the last three bytes can hold an unfinished blank line, as a finished one would have
    // been found already. If the data is three bytes longer than the limit and ends in CR LF CR,
    // the start equal to the limit matches, and one more LF would complete a head of just the
    // allowed size.
    const qsizetype first = std::max<qsizetype>(0, data.size() - 3);
    const qsizetype last = std::min<qsizetype>(HTTPRequest::maxHeadBytes, data.size() - 1);
    for (qsizetype start = first; start <= last; ++start) {
        const qsizetype tail = data.size() - start;
        if (blankLine.startsWith(QByteArrayView(data).sliced(start, tail)))
            return true;
    }
    return false;
}

} // namespace

// Reads an optional sign and then ASCII digits only. Empty text, a lone sign, any other character
// and a value outside 64 bits give none.
std::optional<qint64> HTTPRequest::parseInteger(const QString& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulated as a negative number so that the smallest value fits too.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Tests whether the next step would pass the minimum, without overflowing itself. At
        // -922337203685477580 a digit 8 reaches the minimum exactly and is taken, while for 9 the
        // division gives -922337203685477579 and the number is refused.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The minimum has no positive counterpart, so negating it would overflow.
    if (value == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return -value;
}

// Splits at "&" and at the first "=" before decoding, so escaped separators stay part of a key or
// value. "a=1&a=2" keeps 2, "a=b=c" gives "b=c", a key without "=" gets a null string, and a piece
// with an empty key is dropped.
QMap<QString, QString> HTTPRequest::parseQuery(const QByteArray& text)
{
    QMap<QString, QString> items;
    for (const QByteArray& piece : text.split('&')) {
        if (piece.isEmpty())
            continue;
        const qsizetype equals = piece.indexOf('=');
        const QString key = queryPart(equals < 0 ? piece : piece.first(equals));
        if (key.isEmpty())
            continue;
        items.insert(key, equals < 0 ? QString() : queryPart(piece.sliced(equals + 1)));
    }
    return items;
}

// Nothing is kept between calls: after needMore the caller passes the same bytes again with the
// new ones behind them. The head is checked as soon as it is complete, so most errors are answered
// without waiting for the body; a broken escape in the path shows only once the body is there.
HTTPRequest::ParseResult HTTPRequest::parse(const QByteArray& data)
{
    const qsizetype headLength = data.indexOf(blankLine);
    if (headLength < 0) {
        if (data.size() > maxHeadBytes && !blankLineMayStillEndHead(data))
            return ParseResult::error(431);
        return ParseResult::needMore();
    }
    if (headLength > maxHeadBytes)
        return ParseResult::error(431);

    const std::optional<QString> head = strictUtf8(data.first(headLength));
    if (!head)
        return ParseResult::error(400);
    const QStringList lines = head->split(QStringLiteral("\r\n"));

    // Split at every single space, so a doubled space makes a fourth part and is refused.
    const QStringList requestLine = lines.first().split(u' ');
    if (requestLine.size() != 3)
        return ParseResult::error(400);
    HTTPRequest request;
    request.method = requestLine[0];
    if (request.method.isEmpty())
        return ParseResult::error(400);
    for (QChar c : request.method) {
        if (c < u'A' || c > u'Z')
            return ParseResult::error(400);
    }
    request.version = requestLine[2];
    if (request.version != QLatin1String("HTTP/1.1") && request.version != QLatin1String("HTTP/1.0"))
        return ParseResult::error(400);
    const QString target = requestLine[1];
    // Only a path is taken as the target; a full address or "*" gives 400.
    if (!target.startsWith(u'/'))
        return ParseResult::error(400);

    // Every line that names a length, in order: told apart only after the
    // transfer-encoding check, which answers first.
    QStringList lengthLines;
    int hostLines = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.isEmpty())
            continue;
        // A line that begins with white space continues the one before it
        // (obsolete folding) or hides a header from a reader that trims it.
        if (isHorizontalSpace(line.front()))
            return ParseResult::error(400);
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            return ParseResult::error(400);
        const QStringView rawName = QStringView(line).first(colon);
        // No white space may stand between a name and its colon: a reader
        // that trims it sees another header than one that does not.
        if (rawName.isEmpty() || !std::all_of(rawName.begin(), rawName.end(), isTokenCharacter))
            return ParseResult::error(400);
        // Names are stored in lower case, and header() relies on it when it looks one up.
        const QString name = rawName.toString().toLower();
        const QString value = trimmedHorizontally(QStringView(line).sliced(colon + 1));
        // Lines were split at CR LF pairs, so a lone CR or LF can still sit inside a value.
        // Another reader might end the line there.
        if (value.contains(u'\r') || value.contains(u'\n') || value.contains(QChar(0)))
            return ParseResult::error(400);
        // Lengths are gathered aside so that agreedLength() sees every one of them, also when the
        // header is repeated.
        if (name == QLatin1String("content-length"))
            lengthLines.append(value);
        else if (name == QLatin1String("host"))
            ++hostLines;
        request.headers.insert(name, value);
    }
    // A second Host line is refused even if it is equal to the first; a request without one passes
    // here.
    if (hostLines > 1)
        return ParseResult::error(400);

    qint64 bodyLength = 0;
    // An encoded body marks its own end, which is not read here, so its length cannot be known.
    if (request.headers.contains(QStringLiteral("transfer-encoding")))
        return ParseResult::error(501);
    if (!lengthLines.isEmpty()) {
        const std::optional<qint64> length = agreedLength(lengthLines);
        if (!length)
            return ParseResult::error(400);
        // Checked before the body is waited for, so too large a body is refused on its
        // announcement alone.
        if (*length > maxBodyBytes)
            return ParseResult::error(413);
        bodyLength = *length;
    }
    // The 4 is the blank line. A head of 100 bytes and a body of 20 use 124 bytes; what follows is
    // left to the caller, as it may belong to the next request.
    const qsizetype consumed = headLength + 4 + qsizetype(bodyLength);
    if (data.size() < consumed)
        return ParseResult::needMore();

    const QByteArray targetBytes = target.toUtf8();
    // The query is cut off before decoding, so "%3F" in the path becomes a question mark of the
    // path itself.
    const qsizetype question = targetBytes.indexOf('?');
    const std::optional<QString> path = percentDecoded(question < 0 ? targetBytes : targetBytes.first(question));
    if (!path)
        return ParseResult::error(400);
    request.path = *path;
    if (question >= 0)
        request.query = parseQuery(targetBytes.sliced(question + 1));
    request.body = data.sliced(headLength + 4, qsizetype(bodyLength));
    return {ParseResult::Kind::request, std::move(request), consumed, 0};
}

// Finds a header whatever the case of the given name. None means it was not sent; one sent without
// a value gives an empty string.
std::optional<QString> HTTPRequest::header(const QString& name) const
{
    const auto found = headers.constFind(name.toLower());
    if (found == headers.constEnd())
        return std::nullopt;
    return *found;
}

// HTTP/1.0 closes unless asked to stay open, HTTP/1.1 stays open unless asked to close. The search
// within the value also finds the word in a list such as "keep-alive, Upgrade".
bool HTTPRequest::keepsAlive() const
{
    const QString connection = header(QStringLiteral("connection")).value_or(QString()).toLower();
    if (version == QLatin1String("HTTP/1.0"))
        return connection.contains(QLatin1String("keep-alive"));
    return !connection.contains(QLatin1String("close"));
}

// What is not listed falls back to default-src and is blocked. Script and style work only inside
// the page itself, not as separate files, and script may connect only to the page's own origin.
const QString HTTPResponse::contentSecurityPolicy =
    QStringLiteral("default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; connect-src 'self'; "
                   "img-src 'self' data:; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");

// With omitBody the Content-Length still names the full body, as the answer to a HEAD request
// should. On a connection kept open, that length tells the client where the body ends.
QByteArray HTTPResponse::serialize(bool keepAlive, bool omitBody) const
{
    QString head;
    head += QStringLiteral("HTTP/1.1 %1 %2\r\n").arg(status).arg(reasonPhrase(status));
    head += QStringLiteral("Content-Type: ") + contentType + QStringLiteral("\r\n");
    head += QStringLiteral("Content-Length: ") + QString::number(body.size()) + QStringLiteral("\r\n");
    head += QStringLiteral("Cache-Control: ") + cacheControl + QStringLiteral("\r\n");
    head += QStringLiteral("X-Content-Type-Options: nosniff\r\n");
    head += QStringLiteral("Referrer-Policy: no-referrer\r\n");
    for (const auto& [name, value] : headers)
        head += name + QStringLiteral(": ") + value + QStringLiteral("\r\n");
    head += keepAlive ? QStringLiteral("Connection: keep-alive\r\n") : QStringLiteral("Connection: close\r\n");
    head += QStringLiteral("\r\n");
    QByteArray out = head.toUtf8();
    if (!omitBody)
        out += body;
    return out;
}

// Covers each status that parse() reports. Clients go by the number, so an unlisted one can share
// a general phrase.
QString HTTPResponse::reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return QStringLiteral("OK");
    case 204:
        return QStringLiteral("No Content");
    case 304:
        return QStringLiteral("Not Modified");
    case 400:
        return QStringLiteral("Bad Request");
    case 401:
        return QStringLiteral("Unauthorized");
    case 403:
        return QStringLiteral("Forbidden");
    case 404:
        return QStringLiteral("Not Found");
    case 405:
        return QStringLiteral("Method Not Allowed");
    case 413:
        return QStringLiteral("Payload Too Large");
    case 421:
        return QStringLiteral("Misdirected Request");
    case 429:
        return QStringLiteral("Too Many Requests");
    case 431:
        return QStringLiteral("Request Header Fields Too Large");
    case 501:
        return QStringLiteral("Not Implemented");
    case 503:
        return QStringLiteral("Service Unavailable");
    default:
        return QStringLiteral("Error");
    }
}

HTTPResponse HTTPResponse::json(const QByteArray& encoded, int status)
{
    HTTPResponse response;
    response.status = status;
    response.contentType = QStringLiteral("application/json; charset=utf-8");
    // An empty body would not be valid JSON, so an empty object stands in for it.
    response.body = encoded.isEmpty() ? QByteArrayLiteral("{}") : encoded;
    return response;
}

// The body is an object with the text under the single key "error".
HTTPResponse HTTPResponse::error(const QString& text, int status)
{
    JsonWriter writer;
    writer.beginObject();
    writer.key("error");
    writer.value(text);
    writer.endObject();
    return json(writer.take(), status);
}

HTTPResponse HTTPResponse::html(const QByteArray& utf8Page)
{
    HTTPResponse response;
    response.contentType = QStringLiteral("text/html; charset=utf-8");
    response.body = utf8Page;
    // X-Frame-Options repeats the frame-ancestors rule for browsers that know only the older
    // header.
    response.headers = {{QStringLiteral("Content-Security-Policy"), contentSecurityPolicy},
                        {QStringLiteral("X-Frame-Options"), QStringLiteral("DENY")}};
    return response;
}

// An immutable picture may be kept for 31536000 seconds, which is 365 days, without asking again,
// so its address must never serve other content. Any other picture is not stored at all. The
// quotes around the tag are part of the ETag syntax.
HTTPResponse HTTPResponse::jpeg(const QByteArray& data, const QString& tag, bool immutable)
{
    HTTPResponse response;
    response.contentType = QStringLiteral("image/jpeg");
    response.body = data;
    response.headers = {{QStringLiteral("ETag"), u'"' + tag + u'"'}};
    response.cacheControl =
        immutable ? QStringLiteral("private, max-age=31536000, immutable") : QStringLiteral("no-store");
    return response;
}

HTTPResponse HTTPResponse::misdirected()
{
    HTTPResponse response;
    response.status = 421;
    response.contentType = QStringLiteral("text/plain; charset=utf-8");
    return response;
}

// Built from jpeg() so that the tag and the long cache lifetime are sent again, with an empty
// body.
HTTPResponse HTTPResponse::notModified(const QString& tag)
{
    HTTPResponse response = jpeg({}, tag, true);
    response.status = 304;
    return response;
}

} // namespace vesperon
