#pragma once

#include <OutputKit/Media/VideoLayer.h>

#include <atomic>
#include <memory>

namespace vesperon {

// Video on a hardware scene graph: Qt Quick's own VideoOutput item, whose
// frames stay on the GPU. The item exists only as a QML type and is made
// through the program's QML engine. Main thread.
class QuickVideoLayer final : public VideoLayer {
    Q_OBJECT

public:
    explicit QuickVideoLayer(QQuickItem* parent = nullptr);
    ~QuickVideoLayer() override;

    QVideoSink* videoSink() const override { return m_sink; }
    void setFit(MediaCue::Fit fit) override;
    quint64 framesReceived() const override;
    QSize frameSize() const override { return m_frameSize; }
    Kind kind() const override { return Kind::quick; }
    void showRelayedFrame(const FrameRelay::Frame& frame) override;
    void clearRelayedFrame() override;

    // False when the VideoOutput type could not be made (no QtMultimedia QML module).
    bool isUsable() const { return m_output && m_sink; }

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void placeOutput();
    void noteFrameSize(QSize size);

    QQuickItem* m_output = nullptr;
    QVideoSink* m_sink = nullptr;
    MediaCue::Fit m_fit = MediaCue::Fit::fit;
    QSize m_frameSize;
    std::shared_ptr<std::atomic<quint64>> m_framesReceived = std::make_shared<std::atomic<quint64>>(0);
};

} // namespace vesperon
