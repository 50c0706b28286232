/*
 * Checks HTTP request parsing and response writing on byte arrays in memory, with no socket.
 * Request rows feed HTTPRequest::parse and compare the kind and status that come back; further
 * tests look at the decoded fields, the count of consumed bytes and the keep-alive decision.
 * Response tests build an answer with a factory of HTTPResponse, serialize it and compare the
 * bytes in full or in part. Tests with a _data twin run once for each row of that table, and no
 * state passes from one test to another.
 */
#include <RemoteKit/HTTPMessage.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace vesperon;

namespace {

using Kind = HTTPRequest::ParseResult::Kind;

// The fixed start takes 19 bytes, 16 for the request line with its CR LF and 3 for "x: ", so
// head(8192) appends 8173 letters. The length must be at least 19 for the result to have that
// size. No CR LF is added at the end, which lets a row choose what follows the head.
QByteArray head(qsizetype length)
{
    // "GET / HTTP/1.1\r\nx: aaaa…" padded to exactly `length` bytes.
    QByteArray bytes("GET / HTTP/1.1\r\nx: ");
    bytes.append(QByteArray(length - bytes.size(), 'a'));
    return bytes;
}

} // namespace

// Qt Test finds the private slots through the meta-object, so a new test has to be a private slot,
// and its table must bear the same name with _data added.
class TestHTTPMessage : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the bytes, the expected kind and the expected status. The status is 0 unless
    // the kind is error. Apart from the size rows, a row is meant to break a single rule, so that
    // its status can be traced to that rule.
    void parseOutcome_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");

        // The kinds are cast to int to match the type of the "kind" column; QFETCH must read a
        // column with the very type it was declared with.
        const int more = int(Kind::needMore);
        const int request = int(Kind::request);
        const int error = int(Kind::error);
        QTest::newRow("empty") << QByteArray() << more << 0;
        QTest::newRow("8192 without blank line") << head(8192) << more << 0;
        // One byte past the limit is refused at once, without waiting for a blank line that may
        // never arrive.
        QTest::newRow("8193 without blank line") << head(8193) << error << 431;
        // The limit counts the head without its closing CR LF CR LF: these are 8196 bytes in all
        // and still make a request.
        QTest::newRow("head 8192 then blank line") << head(8192) + "\r\n\r\n" << request << 0;
        QTest::newRow("head 8193 then blank line") << head(8193) + "\r\n\r\n" << error << 431;
        // The closing blank line split across receives: its first bytes lie
        // past the limit but may still end a head of exactly 8192 bytes.
        QTest::newRow("head 8192 and CR LF CR") << head(8192) + "\r\n\r" << more << 0;
        QTest::newRow("head 8192 and CR LF") << head(8192) + "\r\n" << more << 0;
        QTest::newRow("head 8192 and CR") << head(8192) + "\r" << more << 0;
        // The third byte cannot belong to CR LF CR LF, so the head must go on past 8192 bytes and
        // the answer no longer depends on further input.
        QTest::newRow("head 8192 and other byte") << head(8192) + "\r\nx" << error << 431;
        // Here the CR comes after byte 8193, so even a complete blank line could not bring the
        // head back within the limit.
        QTest::newRow("head 8193 and CR") << head(8193) + "\r" << error << 431;
        // The byte 0xff occurs nowhere in valid UTF-8. The space after it also ends the hex escape
        // in the literal.
        QTest::newRow("invalid UTF-8") << QByteArray("GET /\xff HTTP/1.1\r\n\r\n") << error << 400;
        QTest::newRow("lower-case method") << QByteArray("get / HTTP/1.1\r\n\r\n") << error << 400;
        QTest::newRow("method with digit") << QByteArray("GET2 / HTTP/1.1\r\n\r\n") << error << 400;
        QTest::newRow("method with hyphen") << QByteArray("M-SEARCH / HTTP/1.1\r\n\r\n") << error << 400;
        QTest::newRow("HTTP/2") << QByteArray("GET / HTTP/2\r\n\r\n") << error << 400;
        QTest::newRow("lower-case version") << QByteArray("GET / http/1.1\r\n\r\n") << error << 400;
        QTest::newRow("two spaces") << QByteArray("GET  / HTTP/1.1\r\n\r\n") << error << 400;
        QTest::newRow("space after version") << QByteArray("GET / HTTP/1.1 \r\n\r\n") << error << 400;
        QTest::newRow("absolute target") << QByteArray("GET http://x/ HTTP/1.1\r\n\r\n") << error << 400;
        QTest::newRow("empty line first") << QByteArray("\r\nGET / HTTP/1.1\r\n\r\n") << error << 400;
        QTest::newRow("header without colon") << QByteArray("GET / HTTP/1.1\r\nhost\r\n\r\n") << error << 400;
        QTest::newRow("empty header name") << QByteArray("GET / HTTP/1.1\r\n: x\r\n\r\n") << error << 400;
        QTest::newRow("space inside name") << QByteArray("GET / HTTP/1.1\r\na b: x\r\n\r\n") << error << 400;
        // The odd case shows that header names are matched without regard to case, and the value x
        // that the mere presence of the header is enough for 501.
        QTest::newRow("transfer-encoding")
            << QByteArray("POST / HTTP/1.1\r\nTransfer-ENCODING: x\r\n\r\n") << error << 501;
        // The length is valid and its one body byte is there, so nothing but the transfer-encoding
        // header can cause the error.
        QTest::newRow("transfer-encoding beats length")
            << QByteArray("POST / HTTP/1.1\r\ncontent-length: 1\r\ntransfer-encoding: chunked\r\n\r\nx") << error
            << 501;
        // No body byte has arrived, yet the answer is 413 and not needMore: the declared length
        // alone decides, before a body is collected. bodyAtLimit holds the other side of this
        // limit, 4096.
        QTest::newRow("length 4097 before body")
            << QByteArray("POST / HTTP/1.1\r\ncontent-length: 4097\r\n\r\n") << error << 413;
        QTest::newRow("length negative") << QByteArray("POST / HTTP/1.1\r\ncontent-length: -1\r\n\r\n") << error << 400;
        QTest::newRow("length letters") << QByteArray("POST / HTTP/1.1\r\ncontent-length: 1a\r\n\r\n") << error << 400;
        QTest::newRow("length empty") << QByteArray("POST / HTTP/1.1\r\ncontent-length:\r\n\r\n") << error << 400;
        // Twenty nines exceed the largest unsigned 64-bit number, 18446744073709551615. A length
        // that cannot be read as a number counts as malformed, 400, and not as too large, 413.
        QTest::newRow("length past 64 bits")
            << QByteArray("POST / HTTP/1.1\r\ncontent-length: 99999999999999999999\r\n\r\n") << error << 400;
        // What a second reader could take for another request is refused.
        QTest::newRow("length with plus sign")
            << QByteArray("POST / HTTP/1.1\r\ncontent-length: +2\r\n\r\nab") << error << 400;
        // Three body bytes are enough for either length, so the row cannot pass or fail through a
        // body that is still incomplete.
        QTest::newRow("two different lengths")
            << QByteArray("POST / HTTP/1.1\r\ncontent-length: 2\r\ncontent-length: 3\r\n\r\nabc") << error << 400;
        QTest::newRow("two different lengths in one line")
            << QByteArray("POST / HTTP/1.1\r\ncontent-length: 3, 2\r\n\r\nabc") << error << 400;
        QTest::newRow("length list with empty item")
            << QByteArray("POST / HTTP/1.1\r\ncontent-length: 2,\r\n\r\nab") << error << 400;
        // Lengths are compared as numbers and not as text: 2 and 02 agree, and the two bytes "ab"
        // complete the request.
        QTest::newRow("equal lengths repeated")
            << QByteArray("POST / HTTP/1.1\r\ncontent-length: 2\r\nContent-Length: 02\r\n\r\nab") << request << 0;
        QTest::newRow("equal lengths listed")
            << QByteArray("POST / HTTP/1.1\r\ncontent-length: 2, 2\r\n\r\nab") << request << 0;
        QTest::newRow("space before colon")
            << QByteArray("POST / HTTP/1.1\r\ncontent-length : 2\r\n\r\nab") << error << 400;
        QTest::newRow("tab before colon") << QByteArray("GET / HTTP/1.1\r\nhost\t: x\r\n\r\n") << error << 400;
        // The continuation line holds a colon, so a parser that merely trimmed it would find a
        // header named b. The leading space has to be refused before the name is read.
        QTest::newRow("folded line") << QByteArray("GET / HTTP/1.1\r\nx-remote-token: a\r\n b: c\r\n\r\n") << error
                                     << 400;
        QTest::newRow("folded with tab") << QByteArray("GET / HTTP/1.1\r\nx-remote-token: a\r\n\tb:c\r\n\r\n") << error
                                         << 400;
        QTest::newRow("space before first header") << QByteArray("GET / HTTP/1.1\r\n host: x\r\n\r\n") << error << 400;
        QTest::newRow("name not a token") << QByteArray("GET / HTTP/1.1\r\nx(y): 1\r\n\r\n") << error << 400;
        // Only CR LF ends a line. A reader that also split at a lone LF would find a
        // content-length of 5 here, hence the refusal.
        QTest::newRow("bare LF in value")
            << QByteArray("GET / HTTP/1.1\r\nx: a\ncontent-length: 5\r\n\r\n") << error << 400;
        // The size is passed because the constructor would otherwise stop at the NUL. It is 16
        // bytes of request line, 6 of "x: a", NUL and "b", and 4 of line ends, 26 in all; change
        // it together with the text.
        QTest::newRow("NUL in value") << QByteArray("GET / HTTP/1.1\r\nx: a\0b\r\n\r\n", 26) << error << 400;
        QTest::newRow("two host lines") << QByteArray("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nhost: evil.example\r\n\r\n")
                                        << error << 400;
        // Two of three declared bytes are present, which is not an error but a reason to read on.
        QTest::newRow("body still arriving")
            << QByteArray("POST / HTTP/1.1\r\ncontent-length: 3\r\n\r\nab") << more << 0;
        // A broken escape in the path is refused, while parsedFields expects one in a query value
        // to be kept as it stands.
        QTest::newRow("bad percent in path") << QByteArray("GET /a%zz HTTP/1.1\r\n\r\n") << error << 400;
        QTest::newRow("percent at end of path") << QByteArray("GET /a% HTTP/1.1\r\n\r\n") << error << 400;
        QTest::newRow("HTTP/1.0") << QByteArray("GET / HTTP/1.0\r\n\r\n") << request << 0;
    }

    void parseOutcome()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        QFETCH(int, status);
        const HTTPRequest::ParseResult result = HTTPRequest::parse(bytes);
        // The kind is compared before the status, since a failed QCOMPARE leaves the function and
        // the kind says more about what went wrong.
        QCOMPARE(int(result.kind), kind);
        QCOMPARE(result.status, status);
    }

    // One dense request covers the decoding rules together, followed by a second request in the
    // same buffer to check where the first one ends.
    void parsedFields()
    {
        const QByteArray bytes("POST /api/go%20x+y?index=1&index=2&a+b=c%2Bd&&=skip&flag&e=x=y&bad=%zz HTTP/1.1\r\n"
                               "X-Remote-Token:  abc \t\r\n"
                               "x-remote-token: second\r\n"
                               "Content-Length: 4\r\n"
                               "\r\n"
                               "bodyGET / HTTP/1.1\r\n\r\n");
        const HTTPRequest::ParseResult result = HTTPRequest::parse(bytes);
        QCOMPARE(result.kind, Kind::request);
        const HTTPRequest& request = result.request;
        QCOMPARE(request.method, QStringLiteral("POST"));
        // In the path %20 becomes a space but a plus sign stays a plus sign, unlike in the query.
        QCOMPARE(request.path, QStringLiteral("/api/go x+y"));
        QCOMPARE(request.version, QStringLiteral("HTTP/1.1"));
        // The last of two equal names wins, so index is 2. Plus signs turn into spaces before
        // escapes are decoded, so "c%2Bd" gives "c+d" and not "c d". The empty piece and the piece
        // without a name are dropped, "e=x=y" splits at its first equals sign, and "%zz" stays
        // literal. QString() equals an empty string in Qt, so flag is checked for being empty, not
        // for being null.
        const QMap<QString, QString> query{{QStringLiteral("index"), QStringLiteral("2")},
                                           {QStringLiteral("a b"), QStringLiteral("c+d")},
                                           {QStringLiteral("flag"), QString()},
                                           {QStringLiteral("e"), QStringLiteral("x=y")},
                                           {QStringLiteral("bad"), QStringLiteral("%zz")}};
        QCOMPARE(request.query, query);
        // Three header lines leave two entries, because the two spellings of the token header
        // share one name; the later value replaces the earlier.
        QCOMPARE(request.headers.size(), 2);
        QCOMPARE(request.header(QStringLiteral("X-REMOTE-TOKEN")), std::optional(QStringLiteral("second")));
        QCOMPARE(request.body, QByteArray("body"));
        // The pipelined second request starts right where the first ends.
        QCOMPARE(bytes.mid(result.consumed, 3), QByteArray("GET"));
        const HTTPRequest::ParseResult second = HTTPRequest::parse(bytes.mid(result.consumed));
        QCOMPARE(second.kind, Kind::request);
        QCOMPARE(second.request.path, QStringLiteral("/"));
    }

    void bodyAtLimit()
    {
        const QByteArray bytes =
            QByteArray("POST /api/login HTTP/1.1\r\ncontent-length: 4096\r\n\r\n") + QByteArray(4096, 'x');
        const HTTPRequest::ParseResult result = HTTPRequest::parse(bytes);
        QCOMPARE(result.kind, Kind::request);
        QCOMPARE(result.request.body.size(), 4096);
        // The consumed count covers head, blank line and body, so a caller can drop exactly that
        // many bytes.
        QCOMPARE(result.consumed, bytes.size());
    }

    // HTTP/1.1 stays open unless close is named, and HTTP/1.0 closes unless keep-alive is named.
    // The word may stand anywhere in a comma-separated list and in any letter case.
    void keepsAlive_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("keeps");
        QTest::newRow("1.1 plain") << QByteArray("GET / HTTP/1.1\r\n\r\n") << true;
        QTest::newRow("1.1 Close") << QByteArray("GET / HTTP/1.1\r\nConnection: Close\r\n\r\n") << false;
        QTest::newRow("1.1 list with close") << QByteArray("GET / HTTP/1.1\r\nConnection: te, close\r\n\r\n") << false;
        QTest::newRow("1.0 plain") << QByteArray("GET / HTTP/1.0\r\n\r\n") << false;
        QTest::newRow("1.0 keep-alive") << QByteArray("GET / HTTP/1.0\r\nconnection: Keep-Alive, te\r\n\r\n") << true;
    }

    void keepsAlive()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, keeps);
        QCOMPARE(HTTPRequest::parse(bytes).request.keepsAlive(), keeps);
    }

    // Comparing the whole answer pins the order of the headers: an extra header goes after the
    // fixed ones and before Connection. It also shows that the tag is passed bare and quoted on
    // writing.
    void serializedHeadInOrder()
    {
        HTTPResponse response = HTTPResponse::jpeg("JPEG", QStringLiteral("p1f"), true);
        response.headers.append({QStringLiteral("Retry-After"), QStringLiteral("1")});
        QCOMPARE(response.serialize(true), QByteArray("HTTP/1.1 200 OK\r\n"
                                                      "Content-Type: image/jpeg\r\n"
                                                      "Content-Length: 4\r\n"
                                                      "Cache-Control: private, max-age=31536000, immutable\r\n"
                                                      "X-Content-Type-Options: nosniff\r\n"
                                                      "Referrer-Policy: no-referrer\r\n"
                                                      "ETag: \"p1f\"\r\n"
                                                      "Retry-After: 1\r\n"
                                                      "Connection: keep-alive\r\n"
                                                      "\r\n"
                                                      "JPEG"));
        // With false as the last argument of jpeg the picture must not be stored, even though it
        // has a tag.
        QVERIFY(HTTPResponse::jpeg("J", QStringLiteral("t"), false).serialize(false).contains("no-store"));
    }

    void headAnswerHasLengthButNoBody()
    {
        const QByteArray bytes = HTTPResponse::html("<p>페이지</p>").serialize(false, true);
        // The length counts UTF-8 bytes, not characters: 3 for the opening tag, 3 times 3 for the
        // Korean letters and 4 for the closing tag make 16.
        QVERIFY(bytes.contains("Content-Length: 16\r\n"));
        // Ending on the blank line proves that the body was left out, although its length is still
        // announced.
        QVERIFY(bytes.endsWith("Connection: close\r\n\r\n"));
    }

    void misdirectedHasNoBody()
    {
        const QByteArray bytes = HTTPResponse::misdirected().serialize(true);
        QVERIFY(bytes.startsWith("HTTP/1.1 421 Misdirected Request\r\n"));
        QVERIFY(bytes.contains("Content-Length: 0\r\n"));
        QVERIFY(bytes.endsWith("\r\n\r\n"));
    }

    void notModifiedIsEmpty()
    {
        const QByteArray bytes = HTTPResponse::notModified(QStringLiteral("l9")).serialize(true);
        QVERIFY(bytes.startsWith("HTTP/1.1 304 Not Modified\r\n"));
        QVERIFY(bytes.contains("Content-Length: 0\r\n"));
        QVERIFY(bytes.contains("ETag: \"l9\"\r\n"));
        QVERIFY(bytes.endsWith("\r\n\r\n"));
    }

    void reasonPhrases_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("phrase");
        QTest::newRow("403") << 403 << QStringLiteral("Forbidden");
        QTest::newRow("413") << 413 << QStringLiteral("Payload Too Large");
        QTest::newRow("421") << 421 << QStringLiteral("Misdirected Request");
        QTest::newRow("429") << 429 << QStringLiteral("Too Many Requests");
        QTest::newRow("431") << 431 << QStringLiteral("Request Header Fields Too Large");
        QTest::newRow("501") << 501 << QStringLiteral("Not Implemented");
        // A status without a phrase of its own falls back to "Error", so the status line never
        // lacks its text.
        QTest::newRow("418") << 418 << QStringLiteral("Error");
    }

    void reasonPhrases()
    {
        QFETCH(int, status);
        QFETCH(QString, phrase);
        QCOMPARE(HTTPResponse::reasonPhrase(status), phrase);
        // The same phrase must reach the status line through serialize, which checks that it uses
        // reasonPhrase and does not keep a second table.
        QVERIFY(HTTPResponse::error(phrase, status)
                    .serialize(false)
                    .startsWith(QStringLiteral("HTTP/1.1 %1 %2\r\n").arg(status).arg(phrase).toUtf8()));
    }

    void errorBodyIsCompactJSON()
    {
        const HTTPResponse response = HTTPResponse::error(QStringLiteral("없는 주소/x"), 404);
        // Korean text is written as plain UTF-8 and the slash is not escaped, so the body can be
        // compared byte for byte.
        QCOMPARE(response.body, QByteArray("{\"error\":\"없는 주소/x\"}"));
        QCOMPARE(response.contentType, QStringLiteral("application/json; charset=utf-8"));
        QCOMPARE(response.cacheControl, QStringLiteral("no-store"));
    }

    void pagesCarryTheirPolicy()
    {
        const QByteArray bytes = HTTPResponse::html("x").serialize(true);
        // With default-src 'none' each kind of content has to be allowed by name; a page that
        // starts using another kind needs a change here too. The match runs on into
        // X-Frame-Options, so it also fixes that this header follows directly.
        QVERIFY(bytes.contains("Content-Security-Policy: default-src 'none'; script-src 'unsafe-inline'; style-src "
                               "'unsafe-inline'; connect-src 'self'; img-src 'self' data:; base-uri 'none'; "
                               "form-action 'none'; frame-ancestors 'none'\r\nX-Frame-Options: DENY\r\n"));
    }
};

// Parsing and serializing need no window system, so a core application is enough.
QTEST_GUILESS_MAIN(TestHTTPMessage)
#include "tst_HTTPMessage.moc"
