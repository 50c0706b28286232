// The phone remote's request parser, fed whatever a stranger's device may send
// on the church's network, with its query decoding. A parsed request must be
// one the rules admit, occupy no more than the bytes given, and parse again
// the same from exactly those bytes; a buffer still waiting for more never
// exceeds what the limits let a connection hold.
#include "FuzzSupport.h"

#include <RemoteKit/HTTPMessage.h>

using namespace vesperon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const HTTPRequest::ParseResult result = HTTPRequest::parse(bytes);
    switch (result.kind) {
    case HTTPRequest::ParseResult::Kind::needMore:
        if (bytes.size() > HTTPRequest::maxHeadBytes + 4 + HTTPRequest::maxBodyBytes - 1)
            std::abort();
        break;
    case HTTPRequest::ParseResult::Kind::error:
        if (result.status != 400 && result.status != 413 && result.status != 431 && result.status != 501)
            std::abort();
        break;
    case HTTPRequest::ParseResult::Kind::request: {
        const HTTPRequest& request = result.request;
        if (result.consumed > bytes.size() || !request.path.startsWith(u'/') || request.method.isEmpty() ||
            request.body.size() > HTTPRequest::maxBodyBytes)
            std::abort();
        for (QChar c : request.method) {
            if (c < u'A' || c > u'Z')
                std::abort();
        }
        for (auto item = request.query.cbegin(); item != request.query.cend(); ++item) {
            if (item.key().isEmpty())
                std::abort();
        }
        // Names are bare tokens and values hold no line breaks, so no two
        // readers could see different headers; a length is digits only.
        for (auto header = request.headers.cbegin(); header != request.headers.cend(); ++header) {
            if (header.key().isEmpty() || header.key().contains(u' ') || header.key().contains(u'\t') ||
                header.key().contains(u':') || header.value().contains(u'\r') || header.value().contains(u'\n'))
                std::abort();
        }
        if (const std::optional<QString> length = request.header(QStringLiteral("content-length"))) {
            if (length->contains(u'+') || length->contains(u'-'))
                std::abort();
        }
        const HTTPRequest::ParseResult again = HTTPRequest::parse(bytes.left(result.consumed));
        if (again.kind != HTTPRequest::ParseResult::Kind::request || again.consumed != result.consumed ||
            !(again.request == request))
            std::abort();
        (void)request.keepsAlive();
        (void)HTTPResponse::error(HTTPResponse::reasonPhrase(431), 431).serialize(request.keepsAlive(), true);
        break;
    }
    }
    // The query reader on its own, as any text after a "?".
    const QMap<QString, QString> query = HTTPRequest::parseQuery(bytes);
    for (auto item = query.cbegin(); item != query.cend(); ++item) {
        if (item.key().isEmpty())
            std::abort();
    }
    return 0;
}
