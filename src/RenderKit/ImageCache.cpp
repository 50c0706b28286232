/*
 * Serves decoded images by file path and size class, and remembers decodes that failed so they are
 * not tried again. A lookup takes the lock, releases it while decoding, then takes it again to
 * store the result or record the failure. The same mutex guards the images, their insertion order
 * and the failures.
 */
#include "ImageCache.h"
#include "ImageFile.h"

namespace vesperon::SlideRenderer {

// At least 1: with 0, markFailed() would erase from an empty set and each new image would be
// evicted at once.
ImageCache::ImageCache(qsizetype capacity) : m_capacity(std::max<qsizetype>(capacity, 1)) {}

ImageCache& ImageCache::shared()
{
    static ImageCache cache;
    return cache;
}

QString ImageCache::sizeClass(int maxPixelSize)
{
    // Rounds up, so 300 gives "512" and shares its entry with 400; 3000 gives "full".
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
    const QString key = ImageFile::cacheKey(path, sizeClass);
    {
        QMutexLocker lock(&m_lock);
        auto found = m_images.constFind(key);
        if (found != m_images.cend())
            return *found;
        if (m_failures.contains(key))
            return std::nullopt;
    }
    // Decodes to the class bound, not the requested size, because the result serves the whole
    // class.
    const std::optional<int> bound =
        sizeClass == QLatin1String("full") ? std::nullopt : std::optional<int>(sizeClass.toInt());
    const std::optional<QImage> decoded = ImageFile::decode(path, bound);
    if (!decoded) {
        markFailed(key);
        return std::nullopt;
    }
    QMutexLocker lock(&m_lock);
    // Another thread may have stored this key during the unlocked decode; a second entry in
    // m_order would break the eviction count.
    if (!m_images.contains(key))
        m_order.push_back(key);
    m_images.insert(key, *decoded);
    // Evicts by insertion order; a hit does not renew an entry.
    while (qsizetype(m_order.size()) > m_capacity) {
        m_images.remove(m_order.front());
        m_order.pop_front();
    }
    return decoded;
}

void ImageCache::markFailed(const QString& key)
{
    QMutexLocker lock(&m_lock);
    if (m_failures.size() >= m_capacity && !m_failures.contains(key))
        m_failures.erase(m_failures.begin());
    m_failures.insert(key);
}

bool ImageCache::isKnown(const QUrl& url, int maxPixelSize) const
{
    const QString path = ImageFile::localPath(url);
    if (path.isEmpty())
        return false;
    const QString key = ImageFile::cacheKey(path, sizeClass(maxPixelSize));
    QMutexLocker lock(&m_lock);
    return m_images.contains(key) || m_failures.contains(key);
}

qsizetype ImageCache::imageCount() const
{
    QMutexLocker lock(&m_lock);
    return m_images.size();
}

qsizetype ImageCache::failureCount() const
{
    QMutexLocker lock(&m_lock);
    return m_failures.size();
}

} // namespace vesperon::SlideRenderer
