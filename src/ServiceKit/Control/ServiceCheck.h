#pragma once

#include <ServiceKit/Playlists/PlaylistStore.h>

#include <SongKit/Model/SongTypes.h>

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace vesperon {

// What the outputs look like to the check, read on the main thread from the
// live controller before the check leaves it.
struct DisplayReading {
    int screenCount = 0;
    // An audience, stage or broadcast window is open.
    bool hasLiveOutput = false;
    bool operator==(const DisplayReading&) const = default;
};

// The media storage as the check sees it. Any thread; may block on the file system.
class MediaStorageProbe {
public:
    virtual ~MediaStorageProbe() = default;
    // The media root lies on a disk that is not connected.
    virtual bool mediaRootIsMissing() const = 0;
    virtual QString mediaRootPath() const = 0;
    // The linked media folders, in the library's order.
    virtual QList<QUrl> linkedFolders() const = 0;
    virtual bool isMissing(const QUrl& folder) const = 0;
};

// The playlist's files. Any thread; may block on the file system.
class PlaylistFiles {
public:
    virtual ~PlaylistFiles() = default;
    // A plain existence test on the path text; a folder counts.
    virtual bool exists(const QString& path) const = 0;
    // Throws the song reader's error when the file cannot be read.
    virtual SongPtr loadSong(const QUrl& url) const = 0;
};

// The fonts of this machine. Any thread.
class FontProbe {
public:
    virtual ~FontProbe() = default;
    // A face with exactly this family, full or PostScript name is installed.
    virtual bool isInstalled(const QString& name) const = 0;
    // The installed font families, each lower-cased.
    virtual const QSet<QString>& lowercasedFamilies() const = 0;
    // The family the outputs draw a missing font's text in.
    virtual QString drawnFamily(const QString& name) const = 0;
};

// The read-only pre-service check: the findings about outputs, media
// storage, the selected playlist and its fonts, in the order found. The
// checks append to one value and change nothing outside it. A plain value;
// its checks run on any thread, given probes that may be used there.
class ServiceCheck {
public:
    enum class Severity { ok = 0, warning = 1, failure = 2 };
    // Accepts 0, 1 and 2 only.
    static std::optional<Severity> severityFromRawValue(int rawValue);

    struct Finding {
        QUuid id;
        Severity severity = Severity::warning;
        // One line saying what is wrong.
        QString title;
        // The path, the names or the advice that goes with it.
        QString detail;
    };

    QList<Finding> findings;

    // The highest severity among the findings; ok when there are none.
    Severity worst() const;

    // Fewer than two screens, else no output window open: at most one warning.
    void checkOutputs(const DisplayReading& displays);
    // A missing media root first, then one failure per missing linked folder.
    void checkMediaStorage(const MediaStorageProbe& media);
    // No playlist or an empty one; then missing files, then the songs' missing media.
    void checkPlaylist(const std::optional<PlaylistStore::Playlist>& playlist, const PlaylistFiles& files);
    // One warning naming the fonts of the playlist's songs that are not installed.
    void checkFonts(const std::optional<PlaylistStore::Playlist>& playlist, const PlaylistFiles& files,
                    const FontProbe& fonts);

    // Sorted by code point after canonical composition and joined by ", ";
    // beyond `limit` names, the rest are counted (" 외 2개").
    static QString listNames(const QSet<QString>& names, int limit);

    // All four checks in their order, from an empty result.
    static ServiceCheck run(const DisplayReading& displays, const MediaStorageProbe& media,
                            const std::optional<PlaylistStore::Playlist>& playlist, const PlaylistFiles& files,
                            const FontProbe& fonts);

private:
    void add(Severity severity, const QString& title, const QString& detail);
};

} // namespace vesperon
