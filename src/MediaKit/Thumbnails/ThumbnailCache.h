#pragma once

#include <MediaKit/MediaBin/MediaItem.h>
#include "MediaThumbnail.h"

#include <Platform/Core/BoundedCache.h>

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace vesperon {

// Small previews of media files for grids and lists. Answers at once from
// memory; what it lacks it fetches in the background, on threads of its own
// that give way to the GUI thread (ThreadPriority), first from the PNG
// files of the "Thumbnails" folder in the support folder (shared by every
// cache of the program, surviving restarts), else by making the thumbnail from
// the file, then bumps the file's MediaThumbnail so the view asks again.
// Memory keeps at most `capacity` images, dropping the first stored first.
// Lives on the main thread; the request path never touches the disk, nor
// makes the media device layer (the constructor does, see
// VideoFrameGrabber::prepare()).
class ThumbnailCache : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaximumWidth = 480;
    // Each video frame takes a whole player; a grid asking for hundreds at once
    // gets them this many at a time.
    static constexpr int kConcurrentVideoGrabs = 2;

    explicit ThumbnailCache(int capacity, QObject* parent = nullptr);

    int capacity() const { return int(m_memory.limits().maxCount); }
    int maximumWidth() const { return kMaximumWidth; }
    const QUrl& directory() const { return m_directory; }

    // The box for the item's cache key, made on first ask; boxes live as long as the cache.
    MediaThumbnail* box(const MediaItem& item);
    // The image when memory holds it; otherwise a null image, and a fetch is
    // started unless one is running for this key.
    QImage thumbnail(const MediaItem& item);
    // Forgets every image in memory and on disk; every box is bumped.
    void clear();

    // How many images memory holds now.
    int memoryCount() const { return int(m_memory.count()); }
    // Whether a fetch for the item is still running: when it is not, the item's
    // box will not be bumped again until the next request or clear().
    bool isFetching(const MediaItem& item) const;

    // The disk file name stem of a key: 64-bit FNV-1a of its UTF-8 bytes in
    // lower-case hexadecimal without leading zeros.
    static QString hashName(const QString& cacheKey);
    static QUrl defaultDirectory();

signals:
    // After an image landed in memory under the key (already bumped in its box).
    void thumbnailStored(const QString& cacheKey);

private:
    void fetch(const MediaItem& item, const QString& key, const QString& file);
    void makeFromMedia(const MediaItem& item, const QString& key, const QString& file);
    void landMade(const QString& key, const QString& file, const QImage& made);
    void startVideoGrabs();
    void writeAndStore(const QString& key, const QString& file, const QImage& image);
    void store(const QString& key, const QImage& image);

    // Keys are compared under canonical equivalence, so one file named in
    // composed or decomposed Hangul shares one entry.
    static QString memoryKey(const QString& cacheKey);

    // Evicted strictly by first-store order: reading an image does not protect it.
    BoundedCache<QString, QImage> m_memory;
    QSet<QString> m_inFlight;
    QHash<QString, MediaThumbnail*> m_boxes;
    QUrl m_directory;

    struct VideoJob {
        QUrl url;
        QString key;
        QString file;
    };
    QList<VideoJob> m_videoQueue;
    int m_videoGrabsRunning = 0;
};

} // namespace vesperon
