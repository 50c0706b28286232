/*
 * Answers questions about the shelves from two sources: names and order come from the table in the
 * header, while the rules on which media belongs where are the switches below. choose() joins
 * these rules, and since every kind's default shelf also accepts that kind, its answer always fits
 * the media.
 */
#include "MediaShelf.h"

namespace vesperon::MediaShelves {

const QList<MediaShelf>& allCases()
{
    static const QList<MediaShelf> cases = table.values();
    return cases;
}

QString folderName(MediaShelf shelf)
{
    return table.label(shelf);
}

QString label(MediaShelf shelf)
{
    return table.label(shelf);
}

bool accepts(MediaShelf shelf, MediaCue::Kind kind)
{
    switch (shelf) {
    case MediaShelf::background:
        return kind == MediaCue::Kind::video || kind == MediaCue::Kind::image;
    case MediaShelf::video:
        return kind == MediaCue::Kind::video;
    case MediaShelf::image:
        return kind == MediaCue::Kind::image;
    case MediaShelf::audio:
        return kind == MediaCue::Kind::audio;
    }
    return false;
}

MediaShelf defaultFor(MediaCue::Kind kind)
{
    switch (kind) {
    case MediaCue::Kind::video:
        return MediaShelf::background;
    case MediaCue::Kind::image:
        return MediaShelf::image;
    case MediaCue::Kind::audio:
        return MediaShelf::audio;
    }
    return MediaShelf::background;
}

MediaShelf choose(std::optional<MediaShelf> requested, MediaCue::Kind kind)
{
    // An image requested for the audio shelf is refused by accepts() and lands on the image shelf.
    if (requested && accepts(*requested, kind))
        return *requested;
    return defaultFor(kind);
}

} // namespace vesperon::MediaShelves
