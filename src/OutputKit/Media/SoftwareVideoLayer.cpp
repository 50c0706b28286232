#include "SoftwareVideoLayer.h"

#include <OutputKit/Outputs/PictureItem.h>

#include <MediaKit/Thumbnails/VideoFrameConversion.h>
#include <Platform/Processes/ProcessPools.h>
#include <RenderKit/Pictures/PictureBuffers.h>

#include <QMutex>
#include <QMutexLocker>
#include <QQuickWindow>
#include <QThreadPool>
#include <QVideoFrame>
#include <QVideoSink>

#include <atomic>

namespace vesperon {

namespace {

// Frame conversion has its own threads, so busy general-purpose workers
// (thumbnails, imports) never hold up the picture on air. They are all made
// at once by the first layer, on the GUI thread, and kept: a thread takes the
// scheduling of the thread that starts it, and a pool would otherwise start
// them on whichever decoder thread delivered a frame, however that one runs.
QThreadPool& conversionPool()
{
    static QThreadPool& pool = ProcessPools::make({.name = "vesperon.frame-conversion",
                                                   .maxThreads = std::max(2, QThread::idealThreadCount() / 2),
                                                   .threadsUpFront = true});
    return pool;
}

// Memory for converted frames, handed back when the scene graph, the relay
// and the mirror have let go of a picture. A 1080p frame is 8 MB: allocated
// afresh thirty times a second, on whichever thread converts, the allocator
// spread such blocks over its per-thread arenas and the process grew with
// every background change. Frames in flight at once: the one shown, the one
// relayed and the one being converted, so the buffers' own spare limit keeps
// enough.
PictureBuffers& framePictures()
{
    static PictureBuffers buffers;
    return buffers;
}

QImage pictureMemory(const QSize& pixels, QImage::Format format)
{
    QImage picture = framePictures().take(pixels);
    // The buffers are premultiplied ARGB32; an opaque frame is the same
    // bytes with alpha at 255, which the scene graph copies rather than blends.
    if (!picture.isNull() && picture.format() != format && !picture.reinterpretAsFormat(format))
        return {};
    return picture;
}

} // namespace

bool hasAlpha(QVideoFrameFormat::PixelFormat format)
{
    switch (format) {
    case QVideoFrameFormat::Format_ARGB8888:
    case QVideoFrameFormat::Format_ARGB8888_Premultiplied:
    case QVideoFrameFormat::Format_BGRA8888:
    case QVideoFrameFormat::Format_BGRA8888_Premultiplied:
    case QVideoFrameFormat::Format_ABGR8888:
    case QVideoFrameFormat::Format_RGBA8888:
    case QVideoFrameFormat::Format_AYUV:
    case QVideoFrameFormat::Format_AYUV_Premultiplied:
        return true;
    default:
        return false;
    }
}

// A frame without alpha comes out of the conversion with every alpha byte at
// 255; naming its format opaque (no copy) lets the scene graph draw it as an
// opaque layer: nothing below it is painted for each new frame, and it is
// copied rather than blended.
void markOpaque(QImage& picture, QVideoFrameFormat::PixelFormat source)
{
    if (hasAlpha(source))
        return;
    if (picture.format() == QImage::Format_ARGB32_Premultiplied || picture.format() == QImage::Format_ARGB32)
        picture.reinterpretAsFormat(QImage::Format_RGB32);
    else if (picture.format() == QImage::Format_RGBA8888_Premultiplied || picture.format() == QImage::Format_RGBA8888)
        picture.reinterpretAsFormat(QImage::Format_RGBX8888);
}

// What the sink's thread, the converting worker and the main thread share;
// every field behind the one lock, which is never held while converting.
struct SoftwareVideoLayer::Shared {
    QMutex lock;
    // Cleared by the layer's destructor; the worker posts only while it is set.
    SoftwareVideoLayer* owner = nullptr;
    QVideoFrame pendingFrame;
    bool converting = false;
    QImage latestPicture;
    bool hopPending = false;
    std::atomic<quint64> framesReceived{0};

    // Worker thread: converts until no newer frame waits.
    static void convert(const std::shared_ptr<Shared>& shared)
    {
        for (;;) {
            QVideoFrame frame;
            {
                QMutexLocker locker(&shared->lock);
                if (!shared->pendingFrame.isValid() || !shared->owner) {
                    shared->converting = false;
                    return;
                }
                frame = shared->pendingFrame;
                shared->pendingFrame = QVideoFrame();
            }
            QImage picture = VideoFrameConversion::toImage(frame, pictureMemory);
            if (picture.isNull())
                continue;
            markOpaque(picture, frame.pixelFormat());
            QMutexLocker locker(&shared->lock);
            shared->latestPicture = std::move(picture);
            if (shared->owner && !shared->hopPending) {
                shared->hopPending = true;
                // Posted under the lock: the owner cannot be destroyed meanwhile,
                // and a hop still queued when it is goes with it.
                QMetaObject::invokeMethod(shared->owner, &SoftwareVideoLayer::showLatest, Qt::QueuedConnection);
            }
        }
    }
};

SoftwareVideoLayer::SoftwareVideoLayer(QQuickItem* parent)
    : VideoLayer(parent)
    , m_sink(new QVideoSink(this))
    , m_picture(new PictureItem(this))
    , m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
    conversionPool();
    claimSink(m_sink);
    m_picture->setFit(MediaCue::Fit::fit);
    std::weak_ptr<Shared> weak = m_shared;
    // Runs on whichever thread delivers frames: it only stores the frame and
    // wakes the worker, never converts.
    connect(
        m_sink, &QVideoSink::videoFrameChanged, m_sink,
        [weak](const QVideoFrame& frame) {
            const std::shared_ptr<Shared> shared = weak.lock();
            // An empty frame (the player stopped) keeps the last picture: a clip
            // that holds its last frame keeps showing it.
            if (!shared || !frame.isValid())
                return;
            shared->framesReceived.fetch_add(1, std::memory_order_relaxed);
            QMutexLocker locker(&shared->lock);
            shared->pendingFrame = frame;
            if (shared->converting || !shared->owner)
                return;
            shared->converting = true;
            conversionPool().start([shared] { Shared::convert(shared); });
        },
        Qt::DirectConnection);
}

SoftwareVideoLayer::~SoftwareVideoLayer()
{
    QMutexLocker locker(&m_shared->lock);
    m_shared->owner = nullptr;
    m_shared->pendingFrame = QVideoFrame();
}

void SoftwareVideoLayer::setFit(MediaCue::Fit fit)
{
    m_picture->setFit(fit);
}

quint64 SoftwareVideoLayer::framesReceived() const
{
    return m_shared->framesReceived.load(std::memory_order_relaxed);
}

void SoftwareVideoLayer::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    VideoLayer::geometryChange(newGeometry, oldGeometry);
    m_picture->setSize(newGeometry.size());
}

void SoftwareVideoLayer::showLatest()
{
    QImage picture;
    {
        QMutexLocker locker(&m_shared->lock);
        m_shared->hopPending = false;
        picture = m_shared->latestPicture;
    }
    showPicture(std::move(picture));
}

void SoftwareVideoLayer::showRelayedFrame(const FrameRelay::Frame& frame)
{
    if (!frame.picture.isNull()) {
        // Converted once by the view that decodes; shown as it is.
        m_shared->framesReceived.fetch_add(1, std::memory_order_relaxed);
        showPicture(frame.picture);
        return;
    }
    if (frame.frame.isValid())
        m_sink->setVideoFrame(frame.frame);
}

void SoftwareVideoLayer::clearRelayedFrame()
{
    {
        QMutexLocker locker(&m_shared->lock);
        m_shared->pendingFrame = QVideoFrame();
        m_shared->latestPicture = QImage();
    }
    m_picture->setImage(QImage());
}

void SoftwareVideoLayer::showPicture(QImage picture)
{
    if (picture.isNull())
        return;
    // One frame pixel per device pixel for the actual-size fit.
    picture.setDevicePixelRatio(window() ? window()->effectiveDevicePixelRatio() : 1.0);
    m_picture->setImage(picture);
    ++m_picturesShown;
    if (picture.size() != m_frameSize) {
        m_frameSize = picture.size();
        emit frameSizeChanged(m_frameSize);
    }
    emit pictureReady(picture);
}

} // namespace vesperon

#include "moc_SoftwareVideoLayer.cpp"
