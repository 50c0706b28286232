// The media settings store read from its file. A file it cannot decode is
// never overwritten; one it reads is saved on the next change and must load
// again with the same entries.
#include "FuzzSupport.h"

#include <MediaKit/MediaBin/MediaSettings.h>

using namespace vesperon;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const QString path = fuzz::storeFileWith(input, QStringLiteral("media-settings.json"));
    const QUrl url = QUrl::fromLocalFile(path);
    const QUrl media = QUrl::fromLocalFile(QStringLiteral("/media/배경/Dawn.mp4"));

    MediaSettings settings(url);
    settings.load();
    settings.setMuted(true, media);
    fuzz::check(settings.entry(media) && settings.entry(media)->isMuted == true, "a change did not hold");
    (void)settings.apply(MediaCue{});

    const QByteArray stored = fuzz::storedBytes(path);
    if (settings.isUnreadable()) {
        fuzz::check(stored == input, "an undecodable file was overwritten");
        return 0;
    }
    MediaSettings again(url);
    again.load();
    fuzz::check(!again.isUnreadable(), "a saved file does not load");
    fuzz::check(again.entries() == settings.entries(), "saved settings read back different");
    return 0;
}
