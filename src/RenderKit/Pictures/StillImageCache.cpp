/*
 * Keeps decoded pictures in one process-wide store made at first use, and decodes through
 * ImageFile on a miss. The requested size is first rounded up to a class, which serves both as
 * part of the key and as the decoding bound, so all sizes within a class share one image.
 */
#include "StillImageCache.h"
#include "ImageFile.h"

#include <Platform/Core/BoundedCache.h>

#include <cmath>
#include <limits>

namespace vesperon::StillImageCache {

namespace {

BoundedCache<QString, QImage>& images()
{
    static BoundedCache<QString, QImage> cache(CacheEviction::firstStoredFirst, CacheLimits{capacity});
    return cache;
}

// The size class as a pixel count; sizes beyond what an image can hold are
// clamped, so the class stays a whole number.
qint64 classPixels(double maxPixelSize)
{
    // 600 becomes 2 x 512 = 1024 and 512 stays 512; NaN and infinity count as 512.
    double size = std::isfinite(maxPixelSize) ? std::max(maxPixelSize, 512.0) : 512.0;
    // Half the int range leaves room for rounding up, so the result still fits the int that
    // image() casts it to.
    size = std::min(size, double(std::numeric_limits<int>::max() / 2));
    return qint64(std::ceil(size / 512.0)) * 512;
}

} // namespace

QString sizeClass(double maxPixelSize)
{
    return QString::number(classPixels(maxPixelSize));
}

std::optional<QImage> image(const QUrl& url, double maxPixelSize)
{
    const QString path = ImageFile::localPath(url);
    if (path.isEmpty())
        return std::nullopt;
    const qint64 pixels = classPixels(maxPixelSize);
    const QString key = ImageFile::cacheKey(path, QString::number(pixels));
    if (std::optional<QImage> held = images().value(key))
        return held;
    const std::optional<QImage> decoded = ImageFile::decode(path, int(pixels));
    if (!decoded)
        return std::nullopt;
    // Threads that missed the same key together each decode and insert it.
    images().insert(key, *decoded);
    return decoded;
}

bool contains(const QUrl& url, double maxPixelSize)
{
    const QString path = ImageFile::localPath(url);
    if (path.isEmpty())
        return false;
    // The key holds the file's current modification time, so a changed file counts as absent until
    // it is decoded again.
    const QString key = ImageFile::cacheKey(path, sizeClass(maxPixelSize));
    return images().contains(key);
}

qsizetype count()
{
    return images().count();
}

} // namespace vesperon::StillImageCache
