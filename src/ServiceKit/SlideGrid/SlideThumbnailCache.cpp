/*
 * Answers requests for slide pictures from a bounded store, and otherwise takes the slide through
 * backdrop, image decoding and render, one stage per request. A stage that cannot finish at once
 * returns nothing and later raises the key's version and signal, so the caller's next request
 * carries on from there. The key sets record which stage a key is in and keep the same work from
 * being started twice. Pool threads work on captured values and hand results back to the main
 * thread, where a generation number and a per-key token decide whether a render still counts.
 */
#include "SlideThumbnailCache.h"

#include <SongKit/Model/Slide.h>
#include <Platform/Processes/ProcessPools.h>

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>

#include <cmath>

namespace vesperon {

// Holds everything a render needs, so the pool thread reads no field of the cache. An empty
// backdrop means the theme paints the background itself.
struct SlideThumbnailCache::RenderJob {
    std::shared_ptr<const Slide> slide;
    QSizeF documentSize;
    QSizeF size;
    SlideTheme theme;
    std::optional<QImage> backdrop;
};

namespace {

// Compares whole key parts, not bare endings: "abc" matches "song\nabc", where the character
// before the last three is the line break, but not "songabc".
bool matches(const QString& candidate, const QString& key)
{
    if (candidate.size() == key.size())
        return candidate == key;
    return candidate.size() > key.size() && candidate.endsWith(key) &&
           candidate.at(candidate.size() - key.size() - 1) == u'\n';
}

// Runs `work` on the main thread unless the cache went away meanwhile.
template <typename Work> void backToMain(QPointer<SlideThumbnailCache> cache, Work work)
{
    // Posted to the application object and not to the cache, so the pointer is tested on the main
    // thread, right before it is used.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [cache, work = std::move(work)]() mutable {
            if (cache)
                work(*cache);
        },
        Qt::QueuedConnection);
}

} // namespace

SlideThumbnailCache::SlideThumbnailCache(bool rendersInBackground, std::shared_ptr<SlideThumbnailSource> source,
                                         QObject* parent)
    : QObject(parent)
    , m_source(source ? std::move(source) : std::make_shared<RendererThumbnailSource>())
    , m_rendersInBackground(rendersInBackground)
    , m_theme(SlideTheme::sanctuary())
{
    // Running jobs share ownership of the source, which can therefore outlive this cache; the
    // callback holds a guarded pointer for that reason.
    QPointer<SlideThumbnailCache> self(this);
    m_source->backdropsChanged = [self] {
        if (!self)
            return;
        // Emptied before the signals go out, because a slot may call thumbnail() at once and put
        // its key back into the set during the loop.
        const QSet<QString> waiting = std::exchange(self->m_waitingForBackdrop, {});
        for (const QString& key : waiting)
            self->bump(key);
    };
}

SlideThumbnailCache::~SlideThumbnailCache()
{
    m_source->backdropsChanged = nullptr;
}

QThreadPool& SlideThumbnailCache::decodePool()
{
    static QThreadPool& pool =
        ProcessPools::make({.name = "vesperon.slide-thumbnails", .maxThreads = 1, .priority = QThread::LowPriority});
    return pool;
}

QThreadPool& SlideThumbnailCache::renderPool()
{
    static QThreadPool& pool = ProcessPools::make({.name = "vesperon.slide-thumbnail-render", .maxThreads = 1});
    return pool;
}

double SlideThumbnailCache::widthForCell(double points)
{
    // Asks for two pixels per point: 200 points need 400 and get 480, while 400 points need 800
    // and fall through to the largest width, 640.
    for (const double width : {320.0, 480.0, 640.0}) {
        if (width >= 2 * points)
            return width;
    }
    return 640;
}

void SlideThumbnailCache::setTheme(const SlideTheme& theme, int generation)
{
    if (generation == m_themeGeneration && theme == m_theme)
        return;
    // A new generation with an equal theme skips the signal but still redraws everything below.
    if (!(theme == m_theme)) {
        m_theme = theme;
        Q_EMIT themeChanged();
    }
    m_themeGeneration = generation;
    rerenderAll();
}

void SlideThumbnailCache::setCellWidth(double points)
{
    const double width = widthForCell(points);
    if (width == m_thumbnailWidth)
        return;
    m_thumbnailWidth = width;
    Q_EMIT thumbnailWidthChanged();
    rerenderAll();
}

void SlideThumbnailCache::bump(const QString& key)
{
    // An unknown key starts at 0 here and becomes 1. The number rises before the signal, so slots
    // already read the new version.
    ++m_versions[key];
    Q_EMIT thumbnailChanged(key);
}

void SlideThumbnailCache::putStale(const QString& key, const QImage& image)
{
    // A key already present keeps its place in the order, so the list holds it once and its length
    // equals the number of pictures. With 300 held, one more key pushes out the first.
    if (!m_stale.contains(key))
        m_staleOrder.append(key);
    m_stale.insert(key, image);
    while (m_staleOrder.size() > capacity) {
        const QString oldest = m_staleOrder.takeFirst();
        m_stale.remove(oldest);
        prune(oldest);
    }
}

void SlideThumbnailCache::dropStale(const QString& key)
{
    if (m_stale.remove(key))
        m_staleOrder.removeOne(key);
}

// A key the cache no longer holds anything for keeps no version: views that
// ask again start from a new box.
void SlideThumbnailCache::prune(const QString& key)
{
    if (!m_images.contains(key) && !m_stale.contains(key) && !m_inFlight.contains(key) && !m_tokens.contains(key) &&
        !m_failed.contains(key) && !m_waitingForBackdrop.contains(key))
        m_versions.remove(key);
}

void SlideThumbnailCache::storeThumbnail(const QImage& image, const QString& key)
{
    // Same rule as for stale pictures: replacing a picture does not renew its age. An evicted
    // picture is not moved to the stale ones.
    if (!m_images.contains(key))
        m_order.append(key);
    m_images.insert(key, image);
    while (m_order.size() > capacity) {
        const QString oldest = m_order.takeFirst();
        m_images.remove(oldest);
        prune(oldest);
    }
}

std::optional<QImage> SlideThumbnailCache::thumbnail(const Slide& slide, const QString& key, const QSizeF& documentSize)
{
    // The key's box: whoever asked is told of every later change.
    if (!m_versions.contains(key))
        m_versions.insert(key, 0);
    if (const auto image = m_images.constFind(key); image != m_images.cend())
        return *image;
    // In flight covers decoding as well as rendering, so repeated requests for a key start no
    // second job.
    if (m_inFlight.contains(key) || m_failed.contains(key))
        return std::nullopt;
    // A document without a finite, positive size has no thumbnail height.
    const double documentWidth = documentSize.width();
    const double documentHeight = documentSize.height();
    if (!std::isfinite(documentWidth) || !std::isfinite(documentHeight) || documentWidth <= 0 || documentHeight <= 0)
        return std::nullopt;
    const double w = m_thumbnailWidth;
    // Keeps the document's proportions: 1920 × 1080 at width 320 gives 180. The range check below
    // also keeps the later conversion to int valid; a 1 × 100 document would need 32000 rows and
    // gets no picture.
    const double h = std::round(documentHeight * w / documentWidth);
    if (!std::isfinite(h) || h < 1 || h > 16384)
        return std::nullopt;

    // Asked before any decoding or rendering starts. A key that has to wait is not in flight, so
    // it can be asked for again, and backdropsChanged bumps it.
    const SlideThumbnailSource::Backdrop backdrop = m_source->backdrop(slide);
    if (!backdrop.ready) {
        m_waitingForBackdrop.insert(key);
        return std::nullopt;
    }
    m_waitingForBackdrop.remove(key);
    const QSizeF size(w, h);

    // Decoding goes first as a job of its own; finishDecoding then bumps the key, and the next
    // request comes back here to check again.
    const QList<SlideRenderer::PendingImage> pending = m_source->undecodedImages(slide, documentSize, size);
    if (!pending.isEmpty()) {
        if (!m_decoding.contains(key)) {
            m_decoding.insert(key);
            m_inFlight.insert(key);
            QPointer<SlideThumbnailCache> self(this);
            std::shared_ptr<SlideThumbnailSource> source = m_source;
            decodePool().start([self, source, pending, key]() mutable {
                for (const SlideRenderer::PendingImage& image : pending)
                    source->warmImage(image.url, image.maxPixelSize);
                // The source goes back with the result, so the last reference
                // to it (and its QObjects) ends on the main thread.
                backToMain(
                    self, [key, source = std::move(source)](SlideThumbnailCache& cache) { cache.finishDecoding(key); });
            });
        }
        return std::nullopt;
    }

    m_inFlight.insert(key);
    SlideTheme theme = m_theme;
    // The backdrop is drawn separately underneath, so the slide itself must be rendered with a
    // clear background or it would cover the picture.
    if (backdrop.image) {
        theme.showsBackground = false;
        theme.fallbackBackgroundColor = RVColor::clear;
    }

    // The caller waits for this result, so it needs no token and no signal. If the render fails
    // but a backdrop exists, composing can still give the backdrop alone, and the key is then not
    // marked as failed.
    if (!m_rendersInBackground) {
        std::optional<QImage> image = m_source->render(slide, documentSize, size, theme);
        if (backdrop.image)
            image = composeOverBackdrop(*backdrop.image, image, int(w), int(h));
        m_inFlight.remove(key);
        if (!image) {
            m_failed.insert(key);
            return std::nullopt;
        }
        storeThumbnail(*image, key);
        return image;
    }

    // Each new render of a key takes a higher token, so only the latest one can be stored.
    const quint64 token = m_tokens.contains(key) ? m_tokens.value(key) + 1 : 0;
    m_tokens.insert(key, token);
    RenderJob job{slide.snapshot(), documentSize, size, theme, backdrop.image};
    QPointer<SlideThumbnailCache> self(this);
    std::shared_ptr<SlideThumbnailSource> source = m_source;
    const quint64 generation = m_renderGeneration;
    renderPool().start([self, source, job = std::move(job), generation, key, token]() mutable {
        std::optional<QImage> image = source->render(*job.slide, job.documentSize, job.size, job.theme);
        if (job.backdrop)
            image = composeOverBackdrop(*job.backdrop, image, int(job.size.width()), int(job.size.height()));
        backToMain(self, [generation, key, token, image = std::move(image), source = std::move(source)](
                             SlideThumbnailCache& cache) { cache.finishRender(generation, key, token, image); });
    });
    return std::nullopt;
}

std::optional<QImage> SlideThumbnailCache::displayImage(const Slide& slide, const QString& key,
                                                        const QSizeF& documentSize)
{
    if (std::optional<QImage> image = thumbnail(slide, key, documentSize))
        return image;
    if (m_rendersInBackground)
        return staleImage(key);
    return std::nullopt;
}

std::optional<QImage> SlideThumbnailCache::staleImage(const QString& key) const
{
    const auto stale = m_stale.constFind(key);
    if (stale == m_stale.cend())
        return std::nullopt;
    return *stale;
}

void SlideThumbnailCache::finishRender(quint64 generation, const QString& key, quint64 token,
                                       const std::optional<QImage>& image)
{
    // The generation catches a change of theme or width, the token an invalidated key. For
    // example, a render starts with token 0, invalidate() makes it 1 and the next request 2, so
    // the late result 0 is dropped. It must leave m_inFlight alone, since that mark may now belong
    // to the newer render.
    const auto latest = m_tokens.constFind(key);
    if (generation != m_renderGeneration || latest == m_tokens.cend() || *latest != token)
        return;
    m_inFlight.remove(key);
    if (image) {
        storeThumbnail(*image, key);
        dropStale(key);
    } else {
        // Not tried again until the slide changes or everything is redrawn;
        // the stale picture stays meanwhile.
        m_failed.insert(key);
    }
    bump(key);
}

void SlideThumbnailCache::finishDecoding(const QString& key)
{
    // Both marks are cleared before the bump; otherwise a slot asking again at once would be
    // turned away as in flight.
    m_decoding.remove(key);
    m_inFlight.remove(key);
    bump(key);
}

void SlideThumbnailCache::rerenderAll()
{
    // Copied in stored order, so the oldest pictures are also the first to leave the stale list.
    if (m_rendersInBackground) {
        for (const QString& key : std::as_const(m_order))
            putStale(key, m_images.value(key));
    }
    ++m_renderGeneration;
    m_images.clear();
    m_order.clear();
    m_inFlight.clear();
    m_decoding.clear();
    m_failed.clear();
    // No render of an older generation can land, so no token is needed any more.
    m_tokens.clear();
    // Every view asks again; keys left with nothing to show keep no version.
    const QList<QString> keys = m_versions.keys();
    // Works on a copy of the keys, since slots and prune change m_versions. A view that asks again
    // during the bump can put its key in flight, and prune then keeps its version.
    for (const QString& key : keys) {
        bump(key);
        prune(key);
    }
}

void SlideThumbnailCache::invalidate(const QString& key)
{
    // Collected first, because removing entries while iterating over the hash would invalidate the
    // iterator.
    QList<QString> matched;
    for (auto it = m_images.cbegin(); it != m_images.cend(); ++it) {
        if (matches(it.key(), key))
            matched.append(it.key());
    }
    for (const QString& each : std::as_const(matched)) {
        if (m_rendersInBackground)
            putStale(each, m_images.value(each));
        m_images.remove(each);
        m_order.removeOne(each);
    }
    const QList<QString> flying(m_inFlight.cbegin(), m_inFlight.cend());
    for (const QString& each : flying) {
        if (!matches(each, key))
            continue;
        // Outdates a render that is already running. A key without a token gets quint64(-1) + 1,
        // which wraps to 0.
        m_tokens.insert(each, m_tokens.value(each, quint64(-1)) + 1);
        // A decoding key stays in flight until finishDecoding releases it; a rendering key is
        // released now, so the next request can start a fresh render.
        if (!m_decoding.contains(each))
            m_inFlight.remove(each);
    }
    m_failed.removeIf([&key](const QString& each) { return matches(each, key); });

    QSet<QString> bumped;
    for (auto it = m_versions.cbegin(); it != m_versions.cend(); ++it) {
        if (matches(it.key(), key))
            bumped.insert(it.key());
    }
    // The plain key is bumped even if nobody asked for it, so listeners that know just the slide's
    // own part hear of the change too.
    bumped.insert(key);
    for (const QString& each : std::as_const(bumped))
        bump(each);
}

std::optional<QImage> SlideThumbnailCache::composeOverBackdrop(const QImage& backdrop,
                                                               const std::optional<QImage>& overlay, int width,
                                                               int height)
{
    if (width <= 0 || height <= 0 || backdrop.isNull())
        return overlay;
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return overlay;
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The larger ratio fills both sides: a 400 × 400 backdrop on 320 × 180 takes 0.8, not 0.45, is
    // drawn 320 × 320 and starts at y = -70, losing 70 rows at the top and at the bottom.
    const double scale = std::max(double(width) / backdrop.width(), double(height) / backdrop.height());
    const QSizeF drawn(scale * backdrop.width(), scale * backdrop.height());
    painter.drawImage(QRectF(QPointF((width - drawn.width()) / 2, (height - drawn.height()) / 2), drawn), backdrop);
    if (overlay)
        painter.drawImage(QRectF(0, 0, width, height), *overlay);
    // Painting must end before the canvas is handed over, as the painter still refers to it.
    painter.end();
    return canvas;
}

} // namespace vesperon

#include "moc_SlideThumbnailCache.cpp"
