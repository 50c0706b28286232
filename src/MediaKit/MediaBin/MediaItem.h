#pragma once

#include <SongKit/Values/MediaCue.h>

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QUrl>

#include <optional>

class QFileInfo;

namespace vesperon {

// One media file on disk as the library, the playlists and the thumbnail cache
// know it: a snapshot of its attributes taken once when the item is made, never
// refreshed. Identified by `id`, the file's absolute path.
// A plain value; made, copied and read on any thread.
struct MediaItem {
    QString id;
    QUrl url;
    QString name;
    MediaCue::Kind kind = MediaCue::Kind::video;
    qint64 fileSize = 0;
    QDateTime modifiedAt;

    bool operator==(const MediaItem&) const = default;

    // The item for a supported media file; nothing for a folder, a missing or
    // unreadable file, or an extension outside the three media sets.
    static std::optional<MediaItem> make(const QUrl& url);
    // The same, from attributes the caller has already read.
    static std::optional<MediaItem> make(const QUrl& url, const QFileInfo& info);

    // Path, "|", whole seconds since 1970 of the modification time (cut toward zero).
    QString cacheKey() const;

    // The playing time in seconds, or nothing for pictures, damaged files and
    // zero-length media. Read by the media probe on its own pool;
    // a picture's future is finished at once, without opening the file.
    QFuture<std::optional<double>> duration() const;

    // "m:ss" below an hour, "h:mm:ss" from there; "--:--" for negative or
    // non-finite input.
    static QString timecode(double seconds);

    // The stand-in for a missing modification date; fixed, before every real file date.
    static QDateTime distantPast();
};

size_t qHash(const MediaItem& item, size_t seed = 0) noexcept;

} // namespace vesperon
