/*
 * Serves thumbnails from memory and fills gaps in the background. A miss in thumbnail() marks the
 * key in flight and goes through fetch(), which tries the PNG on disk, then makeFromMedia(), which
 * builds an image from the media itself. Results from disk go straight to store(); new ones pass
 * through landMade() and writeAndStore() first, so they reach the disk before memory. The hash,
 * queue and counter members have no lock: pool jobs capture only copies of paths and images, and
 * the continuations change the members.
 */
#include "ThumbnailCache.h"

#include <MediaKit/Playback/FutureHandoff.h>
#include <MediaKit/MediaKitLog.h>
#include "PictureThumbnailer.h"
#include <MediaKit/MediaBin/VesperonStore.h>
#include "VideoFrameGrabber.h"

#include <Platform/Core/Error.h>
#include <Platform/Storage/FileIO.h>
#include <Platform/Processes/ProcessPools.h>
#include <Platform/Processes/ThreadPriority.h>

#include <QBuffer>
#include <QDir>
#include <QtConcurrent>

namespace vesperon {
namespace {

void writePng(const QImage& image, const QString& file)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoding into a buffer first means a failed encode leaves any existing file untouched.
    if (!image.save(&buffer, "PNG"))
        return;
    // Ending the error here lets the job finish normally, so writeAndStore() still goes on to
    // store the image.
    try {
        FileIO::writeAtomically(file, bytes);
    } catch (const Error& error) {
        // The image is still held in memory; only the disk copy is lost.
        qCWarning(lcMediaKit) << "thumbnail not written:" << error.description();
    }
}

// Thumbnail work comes by the hundred when a bin opens; on its own threads,
// below the GUI thread's priority, it cannot keep the GUI thread waiting for a
// core, and no other job of the program is left running lowered.
QThreadPool& pool()
{
    // Made on the first call and shared by every cache; a machine reporting one core still gets
    // two threads.
    static QThreadPool& made = ProcessPools::make({.name = "vesperon.thumbnails",
                                                   .maxThreads = std::max(2, QThread::idealThreadCount()),
                                                   .threadsUpFront = true});
    return made;
}

template <typename Work> auto runBelowGui(Work work)
{
    return QtConcurrent::run(&pool(), [work = std::move(work)] {
        // Must run inside the job, because it acts on whichever thread executes it.
        ThreadPriority::lowerCurrentPoolThread();
        return work();
    });
}

} // namespace

ThumbnailCache::ThumbnailCache(int capacity, QObject* parent)
    : QObject(parent)
    , m_memory(CacheEviction::firstStoredFirst, CacheLimits{std::max(0, capacity)})
    , m_directory(defaultDirectory())
{
    QDir().mkpath(m_directory.toLocalFile());
    // The program makes its caches while it starts; the first video grab must
    // not make the media device layer on this thread in the middle of a paint,
    // nor the threads of the grabs and the thumbnail work while a probe maps
    // FFmpeg (see ProcessPools::Options::threadsUpFront).
    VideoFrameGrabber::prepare();
    pool();
}

QUrl ThumbnailCache::defaultDirectory()
{
    return QUrl::fromLocalFile(VesperonStore::support().toLocalFile() + QStringLiteral("/Thumbnails"));
}

QString ThumbnailCache::memoryKey(const QString& cacheKey)
{
    // For example, U+1112 U+1161 U+11AB and the single U+D55C both become U+D55C.
    return cacheKey.normalized(QString::NormalizationForm_C);
}

QString ThumbnailCache::hashName(const QString& cacheKey)
{
    quint64 hash = 0xcbf29ce484222325ULL;
    const QByteArray bytes = cacheKey.toUtf8();
    for (const char byte : bytes) {
        // Without the unsigned cast, bytes above 0x7f would sign-extend where char is signed and
        // change the upper hash bits, so files already on disk would no longer be found. The key
        // "a" gives af63dc4c8601ec8c.
        hash ^= quint64(static_cast<unsigned char>(byte));
        hash *= 0x100000001b3ULL;
    }
    return QString::number(hash, 16);
}

MediaThumbnail* ThumbnailCache::box(const MediaItem& item)
{
    const QString key = memoryKey(item.cacheKey());
    // A reference into the hash: a new key inserts a null pointer, which the assignment below
    // fills in place.
    MediaThumbnail*& box = m_boxes[key];
    if (!box)
        box = new MediaThumbnail(this);
    return box;
}

QImage ThumbnailCache::thumbnail(const MediaItem& item)
{
    // Makes sure a box exists before any fetch, since store() bumps only a box it finds.
    box(item);
    const QString cacheKey = item.cacheKey();
    const QString key = memoryKey(cacheKey);
    if (std::optional<QImage> held = m_memory.value(key))
        return *held;
    if (m_inFlight.contains(key))
        return {};
    // Marked before the fetch starts, so repeated paints don't start a second one. The key leaves
    // through store(), a null result in landMade(), or clear().
    m_inFlight.insert(key);
    fetch(item, key, m_directory.toLocalFile() + QLatin1Char('/') + hashName(cacheKey) + QStringLiteral(".png"));
    return {};
}

bool ThumbnailCache::isFetching(const MediaItem& item) const
{
    return m_inFlight.contains(memoryKey(item.cacheKey()));
}

void ThumbnailCache::fetch(const MediaItem& item, const QString& key, const QString& file)
{
    // A missing or unreadable PNG comes back as a null image, which leads to makeFromMedia().
    whenFinished(this, runBelowGui([file] { return PictureThumbnailer::make(file, kMaximumWidth); }),
                 [this, item, key, file](const QImage& fromDisk) {
                     if (!fromDisk.isNull())
                         store(key, fromDisk);
                     else
                         makeFromMedia(item, key, file);
                 });
}

void ThumbnailCache::makeFromMedia(const MediaItem& item, const QString& key, const QString& file)
{
    switch (item.kind) {
    case MediaCue::Kind::image: {
        const QString path = item.url.toLocalFile();
        whenFinished(this, runBelowGui([path] { return PictureThumbnailer::make(path, kMaximumWidth); }),
                     [this, key, file](const QImage& made) { landMade(key, file, made); });
        break;
    }
    case MediaCue::Kind::video:
        m_videoQueue.append({item.url, key, file});
        startVideoGrabs();
        break;
    // Audio has no picture: the null image just releases the key, and a later request starts over
    // from the disk lookup.
    case MediaCue::Kind::audio:
        landMade(key, file, QImage());
        break;
    }
}

void ThumbnailCache::startVideoGrabs()
{
    // With five jobs queued and none running, two start and three wait; each finished grab then
    // makes room for one more.
    while (m_videoGrabsRunning < kConcurrentVideoGrabs && !m_videoQueue.isEmpty()) {
        const VideoJob job = m_videoQueue.takeFirst();
        ++m_videoGrabsRunning;
        whenFinished(this, VideoFrameGrabber::grab(job.url, kMaximumWidth), [this, job](const QImage& made) {
            // The slot is released before startVideoGrabs() is called, or at the limit its loop
            // would not start the next job.
            --m_videoGrabsRunning;
            landMade(job.key, job.file, made);
            startVideoGrabs();
        });
    }
}

void ThumbnailCache::landMade(const QString& key, const QString& file, const QImage& made)
{
    if (made.isNull()) {
        // Nothing stored: the next request tries again.
        m_inFlight.remove(key);
        return;
    }
    writeAndStore(key, file, made);
}

void ThumbnailCache::writeAndStore(const QString& key, const QString& file, const QImage& image)
{
    // The key stays in flight during the write, so requests meanwhile get a null image without
    // starting another fetch.
    whenFinished(this, runBelowGui([image, file] { writePng(image, file); }),
                 [this, key, image] { store(key, image); });
}

void ThumbnailCache::store(const QString& key, const QImage& image)
{
    // The image goes in before the box is bumped, because the bump can make a view ask again at
    // once and it must then find the image.
    m_memory.insert(key, image);
    m_inFlight.remove(key);
    if (MediaThumbnail* box = m_boxes.value(key))
        box->setVersion(box->version() + 1);
    emit thumbnailStored(key);
}

void ThumbnailCache::clear()
{
    m_memory.clear();
    m_inFlight.clear();
    const QString folder = m_directory.toLocalFile();
    QDir(folder).removeRecursively();
    // The constructor makes the folder only once, so it is recreated here for later writes.
    QDir().mkpath(folder);
    // Boxes are kept, as views may hold their pointers, and all are bumped, including those whose
    // image had already been evicted from memory.
    for (MediaThumbnail* box : std::as_const(m_boxes))
        box->setVersion(box->version() + 1);
}

} // namespace vesperon

#include "moc_ThumbnailCache.cpp"
