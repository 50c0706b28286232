/*
 * Maps the media shelves to their stored names, folder names and accepted kinds of media, and
 * picks the shelf for a new item. Parsing runs the stored names backwards over the list of all
 * shelves, and choosing combines the acceptance rule with a default for each kind. The functions
 * keep no state beyond that constant list.
 */
#include "MediaShelf.h"

namespace vesperon::MediaShelves {

// fromString searches this list, so a shelf left out here could be written by toString but not
// read back.
const QList<MediaShelf>& allCases()
{
    static const QList<MediaShelf> cases{MediaShelf::background, MediaShelf::video, MediaShelf::image,
                                         MediaShelf::audio};
    return cases;
}

QString toString(MediaShelf shelf)
{
    switch (shelf) {
    case MediaShelf::background:
        return QStringLiteral("background");
    case MediaShelf::video:
        return QStringLiteral("video");
    case MediaShelf::image:
        return QStringLiteral("image");
    case MediaShelf::audio:
        return QStringLiteral("audio");
    }
    return {};
}

// The match is exact, case included: "video" gives the video shelf, "Video" gives none. Folder
// names are not accepted here.
std::optional<MediaShelf> fromString(const QString& raw)
{
    for (MediaShelf shelf : allCases()) {
        if (toString(shelf) == raw)
            return shelf;
    }
    return std::nullopt;
}

QString folderName(MediaShelf shelf)
{
    switch (shelf) {
    case MediaShelf::background:
        return QStringLiteral("배경");
    case MediaShelf::video:
        return QStringLiteral("영상");
    case MediaShelf::image:
        return QStringLiteral("이미지");
    case MediaShelf::audio:
        return QStringLiteral("음악");
    }
    return {};
}

QString label(MediaShelf shelf)
{
    return folderName(shelf);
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

// A video goes to the background shelf, not the video shelf; the latter has to be requested.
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

// A requested shelf counts only if it accepts the kind: audio requested for an image gives the
// image shelf, video requested for a video stays video.
MediaShelf choose(std::optional<MediaShelf> requested, MediaCue::Kind kind)
{
    if (requested && accepts(*requested, kind))
        return *requested;
    return defaultFor(kind);
}

} // namespace vesperon::MediaShelves
