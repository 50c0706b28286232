#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace vesperon {

// The index record of one song file: what the song list shows and searches
// without reading the song again. Made by the library's scan (any thread) and
// stored in the library's index file; a plain value that crosses threads.
// Titles and categories are kept canonically composed (NFC), so a title typed
// with decomposed Hangul equals the same title typed precomposed.
struct LibraryItemInfo {
    LibraryItemInfo() = default;
    // A record that knows only its file and title, for a song the library has
    // not indexed (yet).
    LibraryItemInfo(QString id, QUrl url, QString title)
        : id(std::move(id)), url(std::move(url)), title(std::move(title))
    {
    }

    QString id;                           // the file's path as listed; identifies the record and its item
    QUrl url;                             // the song file
    QString title;                        // the file name without its last extension
    std::optional<QString> documentTitle; // the song's own title when it differs from title
    std::optional<QString> category;
    int slideCount = 0;
    // The song's slide text, a line feed and the song's title.
    QString searchText;
    int imageSlideCount = 0;       // picture elements over all slides
    bool hasPresentImages = false; // some picture's file exists
    QString normalizedSearch;
    QString searchInitials;
    // Seconds since 2001-01-01 UTC, with fraction; distantPast when unknown.
    double modified = distantPast;
    qint64 size = 0;

    // The modification date of a file whose attributes could not be read.
    static constexpr double distantPast = -63114076800.0;

    bool operator==(const LibraryItemInfo&) const = default;

    // Equal in every field but modified and size: what the song list would show
    // the same way.
    bool sameListing(const LibraryItemInfo& other) const;
    static bool sameListing(const QList<LibraryItemInfo>& a, const QList<LibraryItemInfo>& b);

    // The song has no slide text: searchText is a line feed and the title alone.
    bool hasNoSlideText() const;
    // Neither slide text nor a picture whose file exists: the song shows nothing.
    bool isEmpty() const { return hasNoSlideText() && !hasPresentImages; }

    // Whether this record may stand for the file at `path` as it is now: same
    // size and a modification date less than one second apart. Any thread;
    // reads the file's attributes.
    bool isCurrent(const QString& path) const;

    // A file's modification date (seconds since 2001-01-01 UTC) and size in
    // bytes; none when its attributes cannot be read. Any thread.
    struct Stamp {
        double modified = distantPast;
        qint64 size = 0;
    };
    static std::optional<Stamp> stamp(const QString& path);
    static double secondsSinceReference(const QDateTime& date);
};

} // namespace vesperon
