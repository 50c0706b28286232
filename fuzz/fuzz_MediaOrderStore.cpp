// Whatever bytes "media-order.json" holds: a file that does not read is never
// written over, and an order set meanwhile holds in memory only; a file that
// reads, once an order is set and saved, reads back as the same orders.
#include "StoreFileFuzz.h"

#include <ServiceKit/MediaBin/MediaOrderStore.h>

using namespace vesperon;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::isolateSettings();
    fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const QString path = fuzz::storeFileWith(input, QStringLiteral("media-order.json"));
    const QUrl url = QUrl::fromLocalFile(path);

    MediaOrderStore store(url);
    store.load();
    const QString key = QStringLiteral("store|background");
    const QStringList order{QStringLiteral("/배경/b.mp4"), QStringLiteral("/배경/a.mp4")};
    store.setOrder(order, key);
    fuzz::check(store.orders().value(key) == order, "a set order does not hold in memory");
    if (store.isUnreadable()) {
        fuzz::check(fuzz::fileBytes(path) == input, "a file that could not be read was written over");
        return 0;
    }
    MediaOrderStore again(url);
    again.load();
    fuzz::check(!again.isUnreadable(), "a saved file does not read");
    fuzz::check(again.orders() == store.orders(), "saved orders read back different");
    return 0;
}
