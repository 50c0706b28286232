// The audio details store read from its file. A file it cannot decode is never
// overwritten; one it reads is saved after a note and must load again with the
// same entries.
#include "FuzzSupport.h"

#include <MediaKit/Audio/AudioDetails.h>

using namespace vesperon;

namespace {
// Tags are never read here: the store's file is what is under test.
AudioDetails::TitleAndArtist noTags(const QUrl&, const QString& fallbackTitle)
{
    return AudioDetails::TitleAndArtist{fallbackTitle, std::nullopt};
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Note saves wait on a timer, which needs the application's event dispatcher.
    fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const QString path = fuzz::storeFileWith(input, QStringLiteral("audio-details.json"));
    const QUrl url = QUrl::fromLocalFile(path);
    const QString song = QStringLiteral("/media/음악/Hymn.mp3");
    const MediaItem item{song,       QUrl::fromLocalFile(song), QStringLiteral("Hymn"), MediaCue::Kind::audio, 0,
                         QDateTime()};

    bool unreadable = false;
    QHash<QString, AudioDetails::Details> entries;
    {
        AudioDetails details(url, &noTags);
        details.load();
        details.setNote(QStringLiteral("봉헌 때"), item);
        fuzz::check(details.entries().value(song).note == QStringLiteral("봉헌 때"), "a note did not hold");
        unreadable = details.isUnreadable();
        entries = details.entries();
    } // closing the store writes the note it still holds

    const QByteArray stored = fuzz::storedBytes(path);
    if (unreadable) {
        fuzz::check(stored == input, "an undecodable file was overwritten");
        return 0;
    }
    AudioDetails again(url, &noTags);
    again.load();
    fuzz::check(!again.isUnreadable(), "a saved file does not load");
    fuzz::check(again.entries() == entries, "saved details read back different");
    return 0;
}
