/*
 * Finds decoded pictures by a key of path, modification time and size class, and decodes on a
 * miss. Pictures and failures sit in two bounded stores under the same kind of key: a lookup tries
 * the pictures, then the failures, and only then reads the file. A new modification time makes a
 * new key, so a broken file that was replaced gets another attempt.
 */
#include "ImageCache.h"
#include "ImageFile.h"

namespace vesperon::SlideRenderer {

ImageCache::ImageCache(qsizetype capacity)
    : m_images(CacheEviction::firstStoredFirst, CacheLimits{std::max<qsizetype>(capacity, 1)})
    , m_failures(CacheEviction::firstStoredFirst, CacheLimits{std::max<qsizetype>(capacity, 1)})
{
}

ImageCache& ImageCache::shared()
{
    static ImageCache cache;
    return cache;
}

QString ImageCache::sizeClass(int maxPixelSize)
{
    // 300 and 512 both give "512", 2049 gives "full", and zero or a negative size falls into
    // "256".
    for (int size : {256, 512, 1024, 2048}) {
        if (maxPixelSize <= size)
            return QString::number(size);
    }
    return QStringLiteral("full");
}

std::optional<QImage> ImageCache::image(const QUrl& url, int maxPixelSize)
{
    const QString path = ImageFile::localPath(url);
    if (path.isEmpty())
        return std::nullopt;
    const QString sizeClass = ImageCache::sizeClass(maxPixelSize);
    // Building the key asks the file system for the modification time, so even a hit touches the
    // disk.
    const QString key = ImageFile::cacheKey(path, sizeClass);
    if (std::optional<QImage> held = m_images.value(key))
        return held;
    if (m_failures.contains(key))
        return std::nullopt;
    const std::optional<int> bound =
        sizeClass == QLatin1String("full") ? std::nullopt : std::optional<int>(sizeClass.toInt());
    // Nothing is locked between lookup and insertion, so two threads that miss the same key may
    // both decode it.
    const std::optional<QImage> decoded = ImageFile::decode(path, bound);
    if (!decoded) {
        markFailed(key);
        return std::nullopt;
    }
    m_images.insert(key, *decoded);
    return decoded;
}

void ImageCache::markFailed(const QString& key)
{
    m_failures.insert(key, true);
}

bool ImageCache::isKnown(const QUrl& url, int maxPixelSize) const
{
    const QString path = ImageFile::localPath(url);
    if (path.isEmpty())
        return false;
    const QString key = ImageFile::cacheKey(path, sizeClass(maxPixelSize));
    return m_images.contains(key) || m_failures.contains(key);
}

} // namespace vesperon::SlideRenderer
