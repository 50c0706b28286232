#include "LoopDurations.h"

#include <MediaKit/Probe/MediaProbe.h>

#include <QFileInfo>
#include <QHash>

#include <cmath>
#include <mutex>

namespace vesperon::LoopDurations {

namespace {

struct Cache {
    std::mutex lock;
    QHash<QString, double> durations;
    Reader reader = defaultReader();
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

Reader currentReader()
{
    Cache& shared = cache();
    std::lock_guard<std::mutex> guard(shared.lock);
    return shared.reader;
}

std::optional<double> cached(const QString& key)
{
    Cache& shared = cache();
    std::lock_guard<std::mutex> guard(shared.lock);
    const auto it = shared.durations.constFind(key);
    if (it == shared.durations.cend())
        return std::nullopt;
    return *it;
}

// The file is opened without the lock, so two readers may read one file at
// once; the later store replaces the earlier with the same value.
std::optional<double> read(const QUrl& url, const QString& key)
{
    const std::optional<double> seconds = currentReader()(url);
    if (!seconds || !std::isfinite(*seconds) || !(*seconds > 0))
        return std::nullopt;
    Cache& shared = cache();
    std::lock_guard<std::mutex> guard(shared.lock);
    shared.durations.insert(key, *seconds);
    return seconds;
}

} // namespace

Reader defaultReader()
{
    // Reads the headers only: no player, no event loop, safe on the thread pool.
    return [](const QUrl& url) { return MediaProbe::probe(url).durationSeconds; };
}

void setReader(Reader reader)
{
    Cache& shared = cache();
    std::lock_guard<std::mutex> guard(shared.lock);
    shared.reader = reader ? std::move(reader) : defaultReader();
}

QString cacheKey(const QUrl& url)
{
    const QString path = url.toLocalFile().isEmpty() ? url.path() : url.toLocalFile();
    const QFileInfo info(path);
    double seconds = 0;
    if (info.exists()) {
        const QDateTime modified = info.lastModified();
        if (modified.isValid())
            seconds = static_cast<double>(modified.toMSecsSinceEpoch()) / 1000.0;
    }
    // 'g' with the shortest precision that reads back to the same double.
    return path + QLatin1Char('|') + QString::number(seconds, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> duration(const QUrl& url)
{
    const QString key = cacheKey(url);
    if (const std::optional<double> known = cached(key))
        return known;
    return read(url, key);
}

std::optional<double> known(const QUrl& url)
{
    if (const std::optional<double> remembered = cached(cacheKey(url)))
        return remembered;
    prewarm({url});
    return std::nullopt;
}

QFuture<void> prewarm(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return QtFuture::makeReadyFuture();
    return MediaProbe::run([urls] {
        for (const QUrl& url : urls) {
            const QString key = cacheKey(url);
            if (!cached(key))
                read(url, key);
        }
    });
}

} // namespace vesperon::LoopDurations
