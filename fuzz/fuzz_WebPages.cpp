// The saved web pages, read at start-up from the "webPages" setting. A list
// that decodes is written again and must decode to the very same pages, and
// writing it twice gives the same bytes; every stored address can be put
// through the address rule and every page can give its label.
#include "FuzzSupport.h"

#include <LiveKit/WebPages/WebPageStore.h>

using namespace vesperon;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const std::optional<QList<WebPageStore::Page>> pages = WebPageStore::decode(input);
    if (!pages)
        return 0;
    const QByteArray written = WebPageStore::encode(*pages);
    const std::optional<QList<WebPageStore::Page>> again = WebPageStore::decode(written);
    fuzz::check(again.has_value(), "written pages do not decode");
    fuzz::check(*again == *pages, "written pages read back different");
    fuzz::check(WebPageStore::encode(*again) == written, "pages are written two ways");
    for (const WebPageStore::Page& page : *pages) {
        (void)page.displayName();
        const auto valid = WebPageStore::validate(page.address);
        if (const QUrl* url = std::get_if<QUrl>(&valid))
            fuzz::check(!url->host(QUrl::FullyEncoded).isEmpty(), "an accepted address has no host");
    }
    return 0;
}
