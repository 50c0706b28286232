// The first bytes a browser sends to the sign-in's loopback listener: the
// request line is read, and a parsed target's path is a path on this host.
#include "FuzzSupport.h"

#include <Backup/LoopbackListener.h>

using namespace vesperon;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const std::optional<LoopbackRequest> request = parseLoopbackRequest(input);
    if (!request)
        return 0;
    fuzz::check(request->path.isEmpty() || request->path.startsWith(QLatin1Char('/')),
                "a request path that does not start at the root");
    // Only the request line counts: what follows it changes nothing.
    const qsizetype end = input.indexOf("\r\n");
    if (end >= 0) {
        const std::optional<LoopbackRequest> line = parseLoopbackRequest(input.left(end) + "\r\nX: y\r\n\r\n");
        fuzz::check(line && line->path == request->path && line->callback == request->callback,
                    "the headers changed what the request line says");
    }
    return 0;
}
