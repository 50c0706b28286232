#include "QuickVideoLayer.h"

#include <OutputKit/Outputs/QuickComponents.h>

#include <QQuickWindow>
#include <QVideoFrame>
#include <QVideoSink>

namespace vesperon {

namespace {

// VideoOutput.fillMode: Stretch, PreserveAspectFit, PreserveAspectCrop.
int fillMode(MediaCue::Fit fit)
{
    switch (fit) {
    case MediaCue::Fit::stretch:
        return 0;
    case MediaCue::Fit::fill:
        return 2;
    case MediaCue::Fit::fit:
    case MediaCue::Fit::actualSize:
        return 1;
    }
    return 1;
}

} // namespace

QuickVideoLayer::QuickVideoLayer(QQuickItem* parent) : VideoLayer(parent)
{
    setClip(true);
    m_output = qobject_cast<QQuickItem*>(QuickComponents::create("import QtMultimedia\nVideoOutput {}", this));
    if (!m_output)
        return;
    m_output->setParentItem(this);
    m_sink = m_output->property("videoSink").value<QVideoSink*>();
    m_output->setProperty("fillMode", fillMode(m_fit));
    if (!m_sink)
        return;
    claimSink(m_sink);
    // Counting only: the item draws the frame itself.
    const std::shared_ptr<std::atomic<quint64>> counter = m_framesReceived;
    connect(
        m_sink, &QVideoSink::videoFrameChanged, m_sink,
        [counter](const QVideoFrame& frame) {
            if (frame.isValid())
                counter->fetch_add(1, std::memory_order_relaxed);
        },
        Qt::DirectConnection);
    // Queued: Qt 6.4 signals a new size while the sink still holds its lock,
    // and asking the sink for the size there would wait for ever.
    connect(
        m_sink, &QVideoSink::videoSizeChanged, this, [this] { noteFrameSize(m_sink->videoSize()); },
        Qt::QueuedConnection);
}

QuickVideoLayer::~QuickVideoLayer() = default;

quint64 QuickVideoLayer::framesReceived() const
{
    return m_framesReceived->load(std::memory_order_relaxed);
}

void QuickVideoLayer::showRelayedFrame(const FrameRelay::Frame& frame)
{
    // The item draws frames; the frame's texture or memory is shared, not copied.
    if (m_sink && frame.frame.isValid())
        m_sink->setVideoFrame(frame.frame);
}

void QuickVideoLayer::clearRelayedFrame()
{
    if (m_sink)
        m_sink->setVideoFrame(QVideoFrame());
}

void QuickVideoLayer::setFit(MediaCue::Fit fit)
{
    m_fit = fit;
    if (m_output)
        m_output->setProperty("fillMode", fillMode(fit));
    placeOutput();
}

void QuickVideoLayer::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    VideoLayer::geometryChange(newGeometry, oldGeometry);
    placeOutput();
}

void QuickVideoLayer::noteFrameSize(QSize size)
{
    if (size == m_frameSize || size.isEmpty())
        return;
    m_frameSize = size;
    placeOutput();
    emit frameSizeChanged(size);
}

void QuickVideoLayer::placeOutput()
{
    if (!m_output)
        return;
    if (m_fit == MediaCue::Fit::actualSize && !m_frameSize.isEmpty()) {
        // One video pixel per device pixel, centred.
        const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
        const QSizeF natural(m_frameSize.width() / ratio, m_frameSize.height() / ratio);
        m_output->setPosition(QPointF((width() - natural.width()) / 2, (height() - natural.height()) / 2));
        m_output->setSize(natural);
        return;
    }
    m_output->setPosition(QPointF(0, 0));
    m_output->setSize(size());
}

} // namespace vesperon

#include "moc_QuickVideoLayer.cpp"
