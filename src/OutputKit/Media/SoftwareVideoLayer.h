#pragma once

#include <OutputKit/Media/VideoLayer.h>

#include <memory>

namespace vesperon {

class PictureItem;

// Video for the software scene graph (no GPU, headless tests): the sink's
// frames are only stored where they arrive, a worker thread converts the
// latest one to a picture on the CPU, and the newest picture is handed to the
// main thread once per pending hop, so a slow conversion drops frames instead
// of stalling the decoder (Qt 6.4 ends playback for good when a frame handler
// takes longer than about 300 ms). Main thread, except where noted.
class SoftwareVideoLayer final : public VideoLayer {
    Q_OBJECT

public:
    explicit SoftwareVideoLayer(QQuickItem* parent = nullptr);
    ~SoftwareVideoLayer() override;

    QVideoSink* videoSink() const override { return m_sink; }
    void setFit(MediaCue::Fit fit) override;
    quint64 framesReceived() const override;
    QSize frameSize() const override { return m_frameSize; }
    Kind kind() const override { return Kind::software; }
    void showRelayedFrame(const FrameRelay::Frame& frame) override;
    void clearRelayedFrame() override;

    // Pictures shown so far (frames that reached the screen; the rest were dropped).
    quint64 picturesShown() const { return m_picturesShown; }

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    struct Shared;
    void showLatest();
    void showPicture(QImage picture);

    QVideoSink* m_sink = nullptr;
    PictureItem* m_picture = nullptr;
    std::shared_ptr<Shared> m_shared;
    QSize m_frameSize;
    quint64 m_picturesShown = 0;
};

} // namespace vesperon
