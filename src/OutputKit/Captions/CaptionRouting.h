#pragma once

#include <OutputKit/Broadcast/BroadcastOutputView.h>
#include <OutputKit/Broadcast/NDIOutput.h>

#include <RenderKit/Broadcast/BroadcastStyle.h>
#include <RenderKit/Broadcast/NDIError.h>
#include <RenderKit/Outputs/OutputState.h>

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vesperon {

class OutputWindow;

// Carries the words of the on-air state to the caption-only outputs: the
// broadcast displays, the titled broadcast window and the NDI source, fading
// or cutting as the caption policy decides. It keeps no words of its own:
// each delivery reads them from the state it is given. It owns the broadcast
// window and the NDI output; the broadcast display views belong to the output
// window controller, which lends them through Outputs.
//
// Guarantees: equal words redraw nothing; the broadcast view exists exactly
// while its window does; NDI runs exactly while the NDI output holds a sender.
// Main thread only; every callback is raised on it.
class CaptionRouting : public QObject {
    Q_OBJECT

public:
    // What the routing reads of its owner, each time it is needed.
    struct Outputs {
        // The views of the displays in the broadcast role.
        std::function<QList<BroadcastOutputView*>()> broadcastViews;
        // The state on air, for a window opened or restyled between states.
        std::function<const OutputState&()> state;
        // Seconds, for a broadcast window made from now on.
        std::function<double()> crossfadeDuration;
    };

    CaptionRouting(Outputs outputs, std::unique_ptr<NDIOutput> ndi, QObject* parent = nullptr);
    ~CaptionRouting() override;

    // The words the caption-only outputs show for the state on air.
    QString broadcastText() const;
    // Sends the words of `next` to every caption-only output, fading or
    // cutting from those of `previous`.
    void deliver(const OutputState& previous, const OutputState& next);

    // Restyles the broadcast window and the NDI picture; the display views are
    // restyled by their owner, which keeps their configurations.
    void restyle(const BroadcastStyle& style);
    const BroadcastStyle& ndiStyle() const { return m_ndiStyle; }

    bool isNDIRunning() const { return m_ndi->isRunning(); }
    std::optional<NDIError> startNDI(const BroadcastStyle& style);
    // Without a running sender nothing happens.
    void stopNDI();
    NDIOutput& ndi() const { return *m_ndi; }

    bool isBroadcastWindowOpen() const { return m_broadcastWindow != nullptr; }
    // Opens the window titled "Vesperon 방송용", or restyles and fronts the open one.
    void showBroadcastWindow(const BroadcastStyle& style);
    // Closes it from the program's side; onBroadcastWindowClosed is not raised.
    void hideBroadcastWindow();
    OutputWindow* broadcastWindow() const { return m_broadcastWindow.get(); }
    BroadcastOutputView* broadcastView() const { return m_broadcastView.get(); }

    // After the user closed the broadcast window (it is gone by then).
    std::function<void()> onBroadcastWindowClosed;
    // A running NDI sender failed; NDI has stopped.
    std::function<void(const NDIError&)> onNDIFailed;

    static QString broadcastWindowTitle();

private:
    void sendWords(BroadcastOutputView& view, const QString& text, bool fade);

    Outputs m_outputs;
    BroadcastStyle m_ndiStyle;

    std::unique_ptr<NDIOutput> m_ndi;
    // The view is declared after the window, so it goes first.
    std::unique_ptr<OutputWindow> m_broadcastWindow;
    std::unique_ptr<BroadcastOutputView> m_broadcastView;
    struct Retired {
        std::unique_ptr<OutputWindow> window;
        std::unique_ptr<BroadcastOutputView> view;
    };
    std::vector<Retired> m_retired;
};

} // namespace vesperon
