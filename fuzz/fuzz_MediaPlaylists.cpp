// The media playlists store read from its file. A file it cannot decode is
// never overwritten; one it reads is saved on the next change and must load
// again with the same playlists.
#include "FuzzSupport.h"

#include <MediaKit/MediaBin/MediaPlaylists.h>

using namespace vesperon;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const QString path = fuzz::storeFileWith(input, QStringLiteral("media-playlists.json"));
    const QUrl url = QUrl::fromLocalFile(path);

    MediaPlaylists playlists(url);
    playlists.load();
    const QList<MediaPlaylists::Playlist> loaded = playlists.playlists();
    for (const MediaPlaylists::Playlist& playlist : loaded)
        (void)MediaPlaylists::entries(playlist, {});
    if (!loaded.isEmpty() && loaded.first().paths.size() > 1)
        playlists.move(loaded.first().id, 0, int(loaded.first().paths.size()) - 1);
    playlists.create(QStringLiteral("주일 예배"));

    const QByteArray stored = fuzz::storedBytes(path);
    if (playlists.isUnreadable()) {
        fuzz::check(stored == input, "an undecodable file was overwritten");
        return 0;
    }
    MediaPlaylists again(url);
    again.load();
    fuzz::check(!again.isUnreadable(), "a saved file does not load");
    fuzz::check(again.playlists() == playlists.playlists(), "saved playlists read back different");
    return 0;
}
