/*
 * Makes the remote's pictures and keeps the encoded ones. A request goes through jpeg, which
 * answers from the store or runs a draw step, encodes the image on the JPEG pool and returns to
 * the object's thread to store it and call back. screenPicture is such a draw step: it gathers the
 * media layers first, waiting for video thumbnails, then paints layers and slide on the render
 * pool. The stored pictures, the pending count and the notes on media asks are touched on the
 * object's own thread, so they need no lock.
 */
#include "RemotePictures.h"

#include <MediaKit/MediaBin/MediaItem.h>
#include <MediaKit/Thumbnails/MediaThumbnail.h>
#include <MediaKit/Thumbnails/ThumbnailCache.h>
#include <RenderKit/Slides/SlideRenderer.h>
#include <RenderKit/Pictures/StillImageCache.h>
#include <ServiceKit/SlideGrid/SlideThumbnailCache.h>
#include <SongKit/Model/Slide.h>
#include <Platform/Processes/ProcessPools.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <cmath>

namespace vesperon {
namespace {

// Made once for the whole program; a one-thread pool per kind of work keeps
// the jobs in order and the remote's share of the machine small.
QThreadPool& renderPool()
{
    static QThreadPool& pool = ProcessPools::make({.name = "app.vesperon.remote-render"});
    return pool;
}

QThreadPool& jpegPool()
{
    static QThreadPool& pool = ProcessPools::make({.name = "app.vesperon.remote-jpeg"});
    return pool;
}

// One picture under the slide text; fills chooses between covering the whole screen and fitting
// inside it.
struct Layer {
    QImage image;
    bool fills = false;
};

// A layer of the screen picture as gathered on the main thread: a video's
// thumbnail is there already; an image's still is decoded on the render thread.
struct LayerSource {
    // Set for an image file, which the render job decodes; empty when image already holds a
    // video's thumbnail.
    std::optional<MediaCue> still;
    QImage image;
    bool fills = false;
};

// Paints black, then the layers in list order, then the slide's text over them, so a later layer
// covers an earlier one. Gives none only when the bitmap cannot be made.
std::optional<QImage> drawScreen(const std::shared_ptr<const Slide>& slide, const QSizeF& documentSize,
                                 const QSize& size, const SlideTheme& theme, const QList<Layer>& layers)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return std::nullopt;
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Layer& layer : layers) {
        // An image without width or height would make the ratios below divide by zero.
        if (layer.image.width() == 0 || layer.image.height() == 0)
            continue;
        const double widthRatio = double(size.width()) / layer.image.width();
        const double heightRatio = double(size.height()) / layer.image.height();
        // The larger ratio covers the screen and the smaller one fits inside it. A 400 x 400 image
        // on 960 x 540 has ratios 2.4 and 1.35: filling draws 960 x 960 from y = -210 and crops
        // top and bottom, fitting draws 540 x 540 from x = 210 and leaves black at the sides.
        const double scale = layer.fills ? std::max(widthRatio, heightRatio) : std::min(widthRatio, heightRatio);
        const QSizeF drawn(layer.image.width() * scale, layer.image.height() * scale);
        painter.drawImage(
            QRectF(QPointF((size.width() - drawn.width()) * 0.5, (size.height() - drawn.height()) * 0.5), drawn),
            layer.image);
    }
    if (slide) {
        // When the slide cannot be rendered, the layers alone make the picture.
        if (const std::optional<QImage> text = SlideRenderer::render(*slide, documentSize, QSizeF(size), theme))
            painter.drawImage(QRect(QPoint(0, 0), size), *text);
    }
    // Painting has to end before the image is moved out in the return.
    painter.end();
    return picture;
}

// Writes the JPEG into data through the buffer; none when the writer fails.
std::optional<QByteArray> encodeJPEG(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(RemotePictures::jpegQuality);
    // JPEG has no alpha channel, so the picture is turned into an opaque format first.
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32)))
        return std::nullopt;
    return data;
}

} // namespace

RemotePictures::RemotePictures(QObject* parent)
    : QObject(parent)
    , m_list(std::make_unique<SlideThumbnailCache>(true))
    , m_media(std::make_unique<ThumbnailCache>(mediaCapacity))
{
    m_list->setCellWidth(240);
}

// Defined here because the header only declares the two cache types, and unique_ptr needs them
// complete to delete them.
RemotePictures::~RemotePictures() = default;

// The finite tests come first, so an infinite size cannot reach the ratio. The ratio's bound is
// inclusive: 1000 x 4000 passes and 1000 x 4001 does not.
bool RemotePictures::isDrawableDocument(const QSizeF& documentSize)
{
    return std::isfinite(documentSize.width()) && std::isfinite(documentSize.height()) && documentSize.width() > 0 &&
           documentSize.height() > 0 && documentSize.height() <= 4 * documentSize.width();
}

// A width that is not above zero stands for a 1920 x 1080 document, which gives 1080 * 960 / 1920
// = 540 lines. The shape test bounds the height at 3840.
std::optional<QSize> RemotePictures::screenSize(const QSizeF& documentSize)
{
    const QSizeF document = documentSize.width() > 0 ? documentSize : QSizeF(1920, 1080);
    if (!isDrawableDocument(document))
        return std::nullopt;
    const double height = std::round(document.height() * screenWidth / document.width());
    // A very flat document can round down to no lines at all: 10000 x 5 gives 0.48, hence 0.
    if (height < 1)
        return std::nullopt;
    return QSize(screenWidth, int(height));
}

// A stored picture is handed to done before this returns, so callers must be ready for the
// callback during the call. Otherwise the work goes from the draw step to the JPEG pool and back
// to this object's thread, with m_pending raised until the end. A failed draw or encoding stores
// nothing, so the next request for the key tries again.
void RemotePictures::jpeg(const QString& key, const Draw& draw, JPEGDone done)
{
    if (const std::optional<QByteArray> cached = cachedJPEG(key)) {
        done(cached);
        return;
    }
    ++m_pending;
    QPointer<RemotePictures> self(this);
    draw([self, key, done = std::move(done)](const std::optional<QImage>& image) {
        if (!self) {
            done(std::nullopt);
            return;
        }
        if (!image) {
            --self->m_pending;
            done(std::nullopt);
            return;
        }
        jpegPool().start([self, key, done, image = *image] {
            std::optional<QByteArray> data = encodeJPEG(image);
            QMetaObject::invokeMethod(
                self.data(),
                [self, key, done, data] {
                    if (data)
                        self->store(key, *data);
                    // Counted down before the callback, so done already sees this request as
                    // finished.
                    --self->m_pending;
                    done(data);
                },
                Qt::QueuedConnection);
        });
    });
}

// Two requests may have drawn the same key at the same time; the later one replaces the bytes but
// must not list the key twice, or the order and the table would stop matching. The 241st key
// pushes out the one stored first.
void RemotePictures::store(const QString& key, const QByteArray& data)
{
    if (!m_jpegs.contains(key))
        m_jpegOrder.append(key);
    m_jpegs.insert(key, data);
    while (m_jpegOrder.size() > jpegCapacity)
        m_jpegs.remove(m_jpegOrder.takeFirst());
}

// Collects what the state shows, as layer sources and a slide snapshot, then hands it all to one
// render job by value, so later changes to the state do not reach a picture being drawn. A
// document of no drawable shape is answered with none at once.
void RemotePictures::screenPicture(const OutputState& state, const SlideTheme& theme, ImageDone done)
{
    const std::optional<QSize> size = screenSize(state.documentSize);
    if (!size) {
        done(std::nullopt);
        return;
    }
    // The same fallback as in screenSize, so the slide is laid out for the shape the bitmap has.
    const QSizeF documentSize = state.documentSize.width() > 0 ? state.documentSize : QSizeF(1920, 1080);
    std::shared_ptr<const Slide> slide;
    QList<MediaCue> cues;
    // A black output keeps neither cues nor slide and comes out as a plain black picture. A
    // cleared one loses the slide but keeps its media. The background comes first, so the
    // foreground is painted over it.
    if (!state.isBlack) {
        for (const std::optional<MediaCue>& cue : {state.backgroundMedia, state.foregroundMedia}) {
            if (cue)
                cues.append(*cue);
        }
        if (!state.isCleared && state.slide)
            slide = state.slide->snapshot();
    }
    // Video thumbnails are awaited one cue after the other, keeping the
    // layers in order; then the whole picture is drawn on the render thread.
    auto sources = std::make_shared<QList<LayerSource>>();
    auto draw = [this, slide, documentSize, size = *size, theme, sources, done = std::move(done)] {
        QPointer<RemotePictures> self(this);
        renderPool().start([self, slide, documentSize, size, theme, sources = *sources, done] {
            QList<Layer> layers;
            for (const LayerSource& source : sources) {
                if (!source.still) {
                    layers.append({source.image, source.fills});
                    continue;
                }
                if (!source.still->exists())
                    continue;
                if (std::optional<QImage> image = StillImageCache::image(source.still->url, screenWidth))
                    layers.append({*image, source.fills});
            }
            SlideTheme drawn = theme;
            // The theme's own background would cover the media layers, so it is switched off and
            // made clear once there is one.
            if (!layers.isEmpty()) {
                drawn.showsBackground = false;
                drawn.fallbackBackgroundColor = RVColor::clear;
            }
            std::optional<QImage> picture = drawScreen(slide, documentSize, size, drawn, layers);
            QMetaObject::invokeMethod(
                self.data(), [done, picture] { done(picture); }, Qt::QueuedConnection);
        });
    };
    // Walks the cues from a given index and starts itself again after each wait. It holds itself
    // weakly, since a strong pointer to itself would never be freed; while a thumbnail is awaited,
    // the strong copy in that callback keeps it alive.
    auto gather = std::make_shared<std::function<void(qsizetype)>>();
    *gather = [this, cues, sources, draw, weakGather = std::weak_ptr(gather)](qsizetype from) {
        for (qsizetype i = from; i < cues.size(); ++i) {
            const MediaCue& cue = cues[i];
            const bool fills = cue.fit == MediaCue::Fit::fill;
            if (cue.isStill()) {
                sources->append({cue, {}, fills});
                continue;
            }
            const std::optional<MediaItem> item = cue.exists() ? MediaItem::make(cue.url) : std::nullopt;
            if (!item || item->kind != MediaCue::Kind::video)
                continue;
            const std::shared_ptr<std::function<void(qsizetype)>> next = weakGather.lock();
            waitUntil(
                videoWaitMs, [this, item = *item] { return lookAtMedia(item); },
                [sources, next, i, fills](const std::optional<QImage>& image) {
                    if (image)
                        sources->append({std::nullopt, *image, fills});
                    (*next)(i + 1);
                });
            // The callback goes on with the next cue; running on from here would draw without the
            // awaited layer.
            return;
        }
        draw();
    };
    (*gather)(0);
}

std::optional<QImage> RemotePictures::slideThumbnail(const Slide& slide, const std::optional<QString>& scope,
                                                     const QSizeF& documentSize)
{
    if (!isDrawableDocument(documentSize))
        return std::nullopt;
    const QString key = scope ? *scope + u'\n' + slide.uuid : slide.uuid;
    return m_list->thumbnail(slide, key, documentSize);
}

// A picture still being made and one that failed both come back as none; only lookAtMedia tells
// them apart.
std::optional<QImage> RemotePictures::mediaThumbnail(const MediaCue& cue)
{
    if (!cue.exists())
        return std::nullopt;
    const std::optional<MediaItem> item = MediaItem::make(cue.url);
    if (!item)
        return std::nullopt;
    return lookAtMedia(*item).image;
}

RemotePictures::MediaLook RemotePictures::lookAtMedia(const MediaItem& item)
{
    // The cache starts a new try whenever it is asked for a picture it does
    // not hold; a video that gives no frame would be opened again on every
    // poll of every phone. A try that ended without a picture leaves the box
    // version as it was at the ask, and then nothing more is asked.
    const QString key = item.cacheKey();
    // Read before the cache is asked below, so a change that follows the ask shows as a different
    // version.
    const quint64 version = m_media->box(item)->version();
    const auto asked = m_mediaAsks.constFind(key);
    // The same version with no fetch running means the earlier ask ended without a picture.
    if (asked != m_mediaAsks.constEnd() && *asked == version && !m_media->isFetching(item))
        return {std::nullopt, true};
    const QImage image = m_media->thumbnail(item);
    if (!image.isNull()) {
        m_mediaAsks.remove(key);
        return {image, false};
    }
    if (asked == m_mediaAsks.constEnd() || *asked != version)
        m_mediaAsks.insert(key, version);
    // Neither picture nor failure, which tells waitUntil to keep waiting.
    return {};
}

// A plain producer cannot report failure, so without a picture this waits out the whole limit.
void RemotePictures::waitFor(int limitMs, std::function<std::optional<QImage>()> producer, ImageDone done)
{
    waitUntil(
        limitMs,
        [producer = std::move(producer)] {
            return MediaLook{producer(), false};
        },
        std::move(done));
}

// The first look happens at once, and done may run before this returns. After that, looks follow
// thumbnail signals and the beat, so the limit takes effect at the first look after it has passed:
// with 10000 ms, up to about one beat late.
void RemotePictures::waitUntil(int limitMs, std::function<MediaLook()> look, ImageDone done)
{
    if (const MediaLook first = look(); first.image || first.failed) {
        done(first.image);
        return;
    }
    // One waiter per request: it asks again when any thumbnail arrives, and
    // on a short beat in case the arrival was of another key.
    auto* waiter = new QObject(this);
    auto* beat = new QTimer(waiter);
    beat->setInterval(250);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto finished = std::make_shared<bool>(false);
    auto retry = [waiter, clock, finished, limitMs, look, done] {
        // The waiter lives on until the event loop deletes it, and a signal in between must not
        // call done a second time.
        if (*finished)
            return;
        const MediaLook now = look();
        if (!now.image && !now.failed && clock->elapsed() < limitMs)
            return;
        *finished = true;
        waiter->deleteLater();
        done(now.image);
    };
    // The waiter is the context of all three connections, so deleting it ends them together with
    // its timer.
    connect(beat, &QTimer::timeout, waiter, retry);
    connect(m_list.get(), &SlideThumbnailCache::thumbnailChanged, waiter, retry);
    connect(m_media.get(), &ThumbnailCache::thumbnailStored, waiter, retry);
    beat->start();
}

} // namespace vesperon

#include "moc_RemotePictures.cpp"
