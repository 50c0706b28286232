#include "RemotePictures.h"

#include <RenderKit/SlideRenderer.h>
#include <RenderKit/StillImageCache.h>
#include <ServiceKit/SlideGrid/SlideThumbnailCache.h>
#include <SongKit/Model/Slide.h>
#include <Platform/ProcessPools.h>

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

struct Layer {
    QImage image;
    bool fills = false;
};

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
        if (layer.image.width() == 0 || layer.image.height() == 0)
            continue;
        const double widthRatio = double(size.width()) / layer.image.width();
        const double heightRatio = double(size.height()) / layer.image.height();
        const double scale = layer.fills ? std::max(widthRatio, heightRatio) : std::min(widthRatio, heightRatio);
        const QSizeF drawn(layer.image.width() * scale, layer.image.height() * scale);
        painter.drawImage(
            QRectF(QPointF((size.width() - drawn.width()) * 0.5, (size.height() - drawn.height()) * 0.5), drawn),
            layer.image);
    }
    if (slide) {
        if (const std::optional<QImage> text = SlideRenderer::render(*slide, documentSize, QSizeF(size), theme))
            painter.drawImage(QRect(QPoint(0, 0), size), *text);
    }
    painter.end();
    return picture;
}

std::optional<QByteArray> encodeJPEG(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(RemotePictures::jpegQuality);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32)))
        return std::nullopt;
    return data;
}

} // namespace

RemotePictures::RemotePictures(QObject* parent) : QObject(parent), m_list(std::make_unique<SlideThumbnailCache>(true))
{
    m_list->setCellWidth(240);
}

RemotePictures::~RemotePictures() = default;

bool RemotePictures::isDrawableDocument(const QSizeF& documentSize)
{
    return std::isfinite(documentSize.width()) && std::isfinite(documentSize.height()) && documentSize.width() > 0 &&
           documentSize.height() > 0 && documentSize.height() <= 4 * documentSize.width();
}

std::optional<QSize> RemotePictures::screenSize(const QSizeF& documentSize)
{
    const QSizeF document = documentSize.width() > 0 ? documentSize : QSizeF(1920, 1080);
    if (!isDrawableDocument(document))
        return std::nullopt;
    const double height = std::round(document.height() * screenWidth / document.width());
    if (height < 1)
        return std::nullopt;
    return QSize(screenWidth, int(height));
}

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
                    --self->m_pending;
                    done(data);
                },
                Qt::QueuedConnection);
        });
    });
}

void RemotePictures::store(const QString& key, const QByteArray& data)
{
    if (!m_jpegs.contains(key))
        m_jpegOrder.append(key);
    m_jpegs.insert(key, data);
    while (m_jpegOrder.size() > jpegCapacity)
        m_jpegs.remove(m_jpegOrder.takeFirst());
}

void RemotePictures::screenPicture(const OutputState& state, const SlideTheme& theme, ImageDone done)
{
    const std::optional<QSize> size = screenSize(state.documentSize);
    if (!size) {
        done(std::nullopt);
        return;
    }
    const QSizeF documentSize = state.documentSize.width() > 0 ? state.documentSize : QSizeF(1920, 1080);
    std::shared_ptr<const Slide> slide;
    QList<MediaCue> stills;
    if (!state.isBlack) {
        // Video layers need a poster frame, which the remote does not make;
        // image media are decoded on the render thread.
        for (const std::optional<MediaCue>& cue : {state.backgroundMedia, state.foregroundMedia}) {
            if (cue && cue->isStill())
                stills.append(*cue);
        }
        if (!state.isCleared && state.slide)
            slide = state.slide->snapshot();
    }
    QPointer<RemotePictures> self(this);
    renderPool().start([self, slide, documentSize, size = *size, theme, stills, done = std::move(done)] {
        QList<Layer> layers;
        for (const MediaCue& cue : stills) {
            if (!cue.exists())
                continue;
            if (std::optional<QImage> image = StillImageCache::image(cue.url, screenWidth))
                layers.append({*image, cue.fit == MediaCue::Fit::fill});
        }
        SlideTheme drawn = theme;
        if (!layers.isEmpty()) {
            drawn.showsBackground = false;
            drawn.fallbackBackgroundColor = RVColor::clear;
        }
        std::optional<QImage> picture = drawScreen(slide, documentSize, size, drawn, layers);
        QMetaObject::invokeMethod(
            self.data(), [done, picture] { done(picture); }, Qt::QueuedConnection);
    });
}

std::optional<QImage> RemotePictures::slideThumbnail(const Slide& slide, const std::optional<QString>& scope,
                                                     const QSizeF& documentSize)
{
    if (!isDrawableDocument(documentSize))
        return std::nullopt;
    const QString key = scope ? *scope + u'\n' + slide.uuid : slide.uuid;
    return m_list->thumbnail(slide, key, documentSize);
}

void RemotePictures::waitFor(int limitMs, std::function<std::optional<QImage>()> producer, ImageDone done)
{
    if (std::optional<QImage> image = producer()) {
        done(image);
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
    auto retry = [waiter, clock, finished, limitMs, producer, done] {
        if (*finished)
            return;
        std::optional<QImage> image = producer();
        if (!image && clock->elapsed() < limitMs)
            return;
        *finished = true;
        waiter->deleteLater();
        done(image);
    };
    connect(beat, &QTimer::timeout, waiter, retry);
    connect(m_list.get(), &SlideThumbnailCache::thumbnailChanged, waiter, retry);
    beat->start();
}

} // namespace vesperon

#include "moc_RemotePictures.cpp"
