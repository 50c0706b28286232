#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <optional>

namespace vesperon {

// One request as the phones send it. Only what the remote needs is read:
// a fixed-length body of at most 4096 bytes, no chunked transfer, no
// continuation lines. Whatever two readers could take in two ways is
// refused with 400 (RFC 9112): a signed or a second, different length, white
// space before a colon or at the start of a line (folding), control bytes in
// a value, two Host lines. Equal lengths repeated are one length. Plain value;
// parsed on the server thread and handed to the main thread by copy.
struct HTTPRequest {
    static constexpr qsizetype maxHeadBytes = 8192;
    static constexpr qint64 maxBodyBytes = 4096;

    QString method;
    // Up to the first "?", percent-decoded; always begins with "/".
    QString path;
    QMap<QString, QString> query;
    // Names lower-cased; a later line replaces an earlier one.
    QMap<QString, QString> headers;
    QByteArray body;
    QString version;

    bool operator==(const HTTPRequest&) const = default;

    struct ParseResult;

    // Reads the whole buffer a connection has received so far; keeps nothing
    // between calls. Never throws: a malformed request is an error status.
    static ParseResult parse(const QByteArray& data);
    // The query text after "?": "&"-separated items, "+" as space, then
    // percent-decoding (left as sent when that fails).
    static QMap<QString, QString> parseQuery(const QByteArray& text);
    // Strict decimal integer: optional sign, digits only, within 64 bits.
    static std::optional<qint64> parseInteger(const QString& text);

    std::optional<QString> header(const QString& name) const;
    bool keepsAlive() const;
};

// The parser's answer: more bytes needed, a request with the bytes it
// occupies (head, blank line, body), or the status to refuse it with.
struct HTTPRequest::ParseResult {
    enum class Kind { needMore, request, error };
    Kind kind = Kind::needMore;
    HTTPRequest request;
    qsizetype consumed = 0;
    int status = 0;

    static ParseResult needMore() { return {}; }
    static ParseResult error(int status) { return {Kind::error, {}, 0, status}; }
};

// One answer. Plain value; built on the main thread, written by the server.
struct HTTPResponse {
    int status = 200;
    QString contentType;
    QByteArray body;
    // Written after the fixed lines, in order.
    QList<QPair<QString, QString>> headers;
    QString cacheControl = QStringLiteral("no-store");

    // Status line, fixed header lines, extras, the connection line, blank line
    // and body. An answer to HEAD keeps its Content-Length but sends no body
    // bytes, so the peer does not read them as the next answer.
    QByteArray serialize(bool keepAlive, bool omitBody = false) const;
    static QString reasonPhrase(int status);

    // An already encoded JSON document (compact, keys sorted, "/" plain).
    static HTTPResponse json(const QByteArray& encoded, int status = 200);
    // {"error": text}.
    static HTTPResponse error(const QString& text, int status);
    static HTTPResponse html(const QByteArray& utf8Page);
    static HTTPResponse jpeg(const QByteArray& data, const QString& tag, bool immutable);
    static HTTPResponse notModified(const QString& tag);
    // 421 with no body: the request names a host this server is not.
    static HTTPResponse misdirected();

    static const QString contentSecurityPolicy;
};

} // namespace vesperon
