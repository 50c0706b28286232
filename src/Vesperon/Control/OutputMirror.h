#pragma once

#include <LiveKit/Outputs/OutputStateSink.h>
#include <OutputKit/Outputs/SlideOutputView.h>

#include <QWidget>

#include <memory>

class QQuickWindow;

namespace vesperon {

class FrameRelay;
class SlideOutputViewAdapter;

// Hosts a real audience output view inside the control window: a Qt Quick
// window in a window container, holding the same SlideOutputView that draws
// on a projector. It is a sink of output states like any output: it shows the
// state it is applied and keeps none of its own, so the program monitor feeds
// it from the live controller's published state and the preview monitor from
// the staged picture. A still mirror shows media as pictures and plays
// nothing; a live one shows the frames of a relay when given one. The
// window is embedded a turn after the mirror is first shown; until then the
// mirror is black, and states applied meanwhile show once it is in.
// Main thread only.
class OutputMirror : public QWidget, public OutputStateSink {
    Q_OBJECT

public:
    explicit OutputMirror(QWidget* parent = nullptr);
    ~OutputMirror() override;

    // The first state is shown without animation; later ones crossfade when
    // animated and the crossfade is longer than zero.
    void apply(const OutputState& state, bool animated) override;
    void setCrossfadeDuration(double seconds) override;
    void setTheme(const SlideTheme& theme) override;
    void setLogo(const std::optional<QImage>& image) override;

    // Still: media as pictures, nothing plays. Else the relay's frames while
    // one is given, or media decoded by the view itself. The view rebuilds its
    // media only when the kind of source changes.
    void setMediaSource(bool isStill, std::shared_ptr<FrameRelay> relay = nullptr);

    // The longer side of the view in device pixels, for decoding stills ahead.
    double stillPixelSize() const;

    SlideOutputView& view() const;
    QQuickWindow* quickWindow() const { return m_window; }
    // Whether the view's window sits in this widget yet: it is embedded in a
    // turn of the event loop after the widget's first show.
    bool isEmbedded() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void embed();

    QQuickWindow* m_window = nullptr;
    QWidget* m_container = nullptr;
    std::unique_ptr<SlideOutputViewAdapter> m_adapter;
    bool m_hasShown = false;
    bool m_embedPending = false;
};

} // namespace vesperon
