/*
 * Decodes still images by size class and keeps them in a process-wide cache that drops the oldest
 * entry first. image() and contains() build their key from the same path and size class, so
 * requests that round to one class share an entry. One mutex guards the hash and the insertion
 * order together.
 */
#include "StillImageCache.h"
#include "ImageFile.h"

#include <QHash>
#include <QMutex>

#include <cmath>
#include <deque>
#include <limits>

namespace vesperon::StillImageCache {

namespace {

// order holds each key of images once, oldest insertion first. A hit does not move its key.
struct State {
    QMutex lock;
    QHash<QString, QImage> images;
    std::deque<QString> order;
};

State& state()
{
    static State s;
    return s;
}

// The size class as a pixel count; sizes beyond what an image can hold are
// clamped, so the class stays a whole number.
qint64 classPixels(double maxPixelSize)
{
    double size = std::isfinite(maxPixelSize) ? std::max(maxPixelSize, 512.0) : 512.0;
    size = std::min(size, double(std::numeric_limits<int>::max() / 2));
    // Rounded up to a multiple of 512: 512 stays 512, and 513 becomes 1024.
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
    State& s = state();
    {
        QMutexLocker lock(&s.lock);
        auto found = s.images.constFind(key);
        if (found != s.images.cend())
            return *found;
    }
    const std::optional<QImage> decoded = ImageFile::decode(path, int(pixels));
    if (!decoded)
        return std::nullopt;
    QMutexLocker lock(&s.lock);
    // Decoding ran without the lock, so another thread may have stored this key meanwhile; queued
    // twice, it would break the match between order and images.
    if (!s.images.contains(key))
        s.order.push_back(key);
    s.images.insert(key, *decoded);
    while (qsizetype(s.order.size()) >= capacity + 1) {
        s.images.remove(s.order.front());
        s.order.pop_front();
    }
    return decoded;
}

bool contains(const QUrl& url, double maxPixelSize)
{
    const QString path = ImageFile::localPath(url);
    if (path.isEmpty())
        return false;
    const QString key = ImageFile::cacheKey(path, sizeClass(maxPixelSize));
    State& s = state();
    QMutexLocker lock(&s.lock);
    return s.images.contains(key);
}

qsizetype count()
{
    State& s = state();
    QMutexLocker lock(&s.lock);
    return s.images.size();
}

} // namespace vesperon::StillImageCache
