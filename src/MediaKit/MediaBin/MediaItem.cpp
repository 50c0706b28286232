/*
 * Turns a local file into a value holding its attributes, and derives from it a cache key, a
 * playing time and a clock text. Both make overloads apply the same checks; the shorter one only
 * reads the file's attributes before handing over.
 */
#include "MediaItem.h"

#include <MediaKit/Probe/MediaProbe.h>

#include <Platform/Storage/PathName.h>

#include <QFileInfo>
#include <QHashFunctions>

#include <cmath>

namespace vesperon {

std::optional<MediaItem> MediaItem::make(const QUrl& url)
{
    if (!url.isLocalFile() || !MediaCue::isSupported(url))
        return std::nullopt;
    return make(url, QFileInfo(url.toLocalFile()));
}

std::optional<MediaItem> MediaItem::make(const QUrl& url, const QFileInfo& info)
{
    // Repeated here because callers that already hold a QFileInfo enter directly.
    if (!url.isLocalFile() || !MediaCue::isSupported(url))
        return std::nullopt;
    if (!info.exists() || info.isDir())
        return std::nullopt;

    const QString fileName = info.fileName();
    const QDateTime modified = info.lastModified().toUTC();

    MediaItem item;
    item.id = url.toLocalFile();
    item.url = url;
    item.name = PathName::stem(fileName);
    item.kind = MediaCue::kindOf(url);
    item.fileSize = info.size();
    item.modifiedAt = modified.isValid() ? modified : distantPast();
    return item;
}

QString MediaItem::cacheKey() const
{
    // Integer division truncates toward zero, as the key requires.
    const qint64 seconds = modifiedAt.toMSecsSinceEpoch() / 1000;
    return url.toLocalFile() + QLatin1Char('|') + QString::number(seconds);
}

QFuture<std::optional<double>> MediaItem::duration() const
{
    if (kind == MediaCue::Kind::image)
        return QtFuture::makeReadyFuture(std::optional<double>());
    // The lambda owns a copy of the URL, so the item may be gone before the probe runs.
    return MediaProbe::run([url = url] { return MediaProbe::duration(url); });
}

QString MediaItem::timecode(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return QStringLiteral("--:--");
    // Rounded before splitting, so the carry reaches every place: 59.6 gives "1:00" and 3599.5
    // gives "1:00:00", not "60:00".
    const qint64 t = std::llround(seconds);
    if (t < 3600)
        return QString::asprintf("%lld:%02lld", t / 60, t % 60);
    return QString::asprintf("%lld:%02lld:%02lld", t / 3600, (t % 3600) / 60, t % 60);
}

QDateTime MediaItem::distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

size_t qHash(const MediaItem& item, size_t seed) noexcept
{
    // Covers the same fields as the defaulted operator==; equal items must hash alike.
    return qHashMulti(seed, item.id, item.url, item.name, static_cast<int>(item.kind), item.fileSize, item.modifiedAt);
}

} // namespace vesperon
