#pragma once

#include <RenderKit/OutputState.h>
#include <RenderKit/SlideTheme.h>

#include <QPointer>
#include <QWidget>

#include <memory>

class QQuickWindow;

namespace vesperon {

class FrameRelay;
class OutputWindowController;
class SlideOutputView;
class SlideOutputViewAdapter;

// Hosts a real audience output view inside the control window: a Qt Quick
// window in a window container, holding the same SlideOutputView that draws
// on a projector. A still mirror shows media as pictures and plays nothing; a
// live one given the output window controller registers itself as the
// program mirror, so it receives every picture the outputs receive, and takes
// video frames from the relay when one is given. The controller holds the
// registration weakly; the mirror also withdraws it when it goes away.
// Main thread only.
class OutputMirror : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        OutputState state;
        SlideTheme theme = SlideTheme::sanctuary();
        double crossfadeSeconds = 0;
        bool isStill = false;
        std::shared_ptr<FrameRelay> relay;
        QPointer<OutputWindowController> outputs;
    };

    explicit OutputMirror(QWidget* parent = nullptr);
    ~OutputMirror() override;

    // The first call sets the view up and shows the state without animation;
    // later calls animate when the crossfade is longer than zero.
    void setInputs(const Inputs& inputs);

    SlideOutputView& view() const;
    QQuickWindow* quickWindow() const { return m_window; }

private:
    void setSource(const Inputs& inputs);
    void registerWith(const Inputs& inputs);

    QQuickWindow* m_window = nullptr;
    QWidget* m_container = nullptr;
    std::unique_ptr<SlideOutputViewAdapter> m_adapter;
    QPointer<OutputWindowController> m_registeredWith;
    bool m_isMade = false;
};

} // namespace vesperon
