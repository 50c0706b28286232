// Whatever bytes "service-playlists.json" holds: a file that does not read
// is left exactly as it was, by the load and by every save after it; a file
// that reads is saved as playlists that read back the same, with the same
// playlist selected.
#include "StoreFileFuzz.h"

#include <ServiceKit/Playlists/PlaylistStore.h>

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
    const QString path = fuzz::storeFileWith(input, QStringLiteral("service-playlists.json"));
    const QUrl url = QUrl::fromLocalFile(path);
    const QUrl songs = QUrl::fromLocalFile(QFileInfo(path).dir().filePath(QStringLiteral("곡")));

    PlaylistStore store(url, songs);
    store.load();
    if (store.isUnreadable()) {
        fuzz::check(fuzz::fileBytes(path) == input, "loading changed a file it could not read");
        fuzz::check(store.playlists().isEmpty(), "an unreadable file left playlists behind");
        store.save();
        fuzz::check(fuzz::fileBytes(path) == input, "a save wrote over a file that could not be read");
        return 0;
    }
    fuzz::check(!store.selectedID() || store.selectedPlaylist(), "the selection names no playlist");
    store.save();
    PlaylistStore again(url, songs);
    again.load();
    fuzz::check(!again.isUnreadable(), "a saved file does not read");
    fuzz::check(again.playlists() == store.playlists(), "saved playlists read back different");
    fuzz::check(again.selectedID() == store.selectedID(), "another playlist is selected after a save");
    return 0;
}
