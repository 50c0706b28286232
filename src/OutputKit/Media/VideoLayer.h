#pragma once

#include <OutputKit/Media/FrameRelay.h>

#include <SongKit/Values/MediaCue.h>

#include <QQuickItem>
#include <QSize>

class QVideoSink;

namespace vesperon {

// The one way an output view shows video: a scene item that draws the frames a
// player puts into its sink, placed by a media fit. Two kinds exist because Qt
// Quick's own video item draws nothing on the software scene graph:
// QuickVideoLayer (the QML VideoOutput, frames as GPU textures) where the scene
// graph has hardware OpenGL, and SoftwareVideoLayer (a worker thread converts
// frames to pictures on the CPU) everywhere else. The rest of the view does not
// know which one it has. Main thread.
class VideoLayer : public QQuickItem {
    Q_OBJECT

public:
    enum class Kind { quick, software };

    using QQuickItem::QQuickItem;

    // The sink a player draws into; it lives as long as the layer.
    virtual QVideoSink* videoSink() const = 0;
    virtual void setFit(MediaCue::Fit fit) = 0;
    // How many frames have reached the layer so far.
    virtual quint64 framesReceived() const = 0;
    // The pixel size of the last frame; empty before the first.
    virtual QSize frameSize() const = 0;
    virtual Kind kind() const = 0;

    // Frames decoded by another view's player, handed on by a frame relay: the
    // layer shows them as if its own sink had received them (a picture the
    // source converted already is shown as it is). Clearing leaves it empty.
    virtual void showRelayedFrame(const FrameRelay::Frame& frame) = 0;
    virtual void clearRelayedFrame() = 0;

    // The layer that owns that sink; none for a sink of anything else.
    static VideoLayer* forSink(const QVideoSink* sink);

    // The kind the scene graph of that window can draw: quick only with a
    // hardware graphics API (the software scene graph draws no VideoOutput).
    static Kind kindFor(const QQuickWindow* window);
    // A new layer of the right kind for the window, owned by `parent`.
    static VideoLayer* create(Kind kind, QQuickItem* parent);

signals:
    // The first frame arrived, or the frame size changed.
    void frameSizeChanged(QSize size);
    // A frame reached the layer (main thread, at most once per frame).
    void frameArrived();
    // A frame converted on the CPU reached the screen (software layers only).
    void pictureReady(const QImage& picture);

protected:
    // Marks the sink as this layer's, for forSink().
    void claimSink(QVideoSink* sink);
};

} // namespace vesperon
