#pragma once

#include "OutputHostProtocol.h"

#include <OutputKit/Capture/WindowCaptureBackend.h>

#include <functional>
#include <memory>
#include <optional>

namespace vesperon {

// The control window's window capture while the outputs run in the output
// host: the windows are listed in this process (the host draws on the same X
// server) and the one chosen is captured in the host, where the outputs show
// it. A stream is a CaptureWindowCommand; its outcome, its previews (small
// pictures of its frames, for the capture card) and its end come back as the
// host's events, which the client hands over here; destroying the stream
// stops the host's capture. A capture belongs to one connection: when the
// connection ends, a start still waiting fails and a running capture ends.
// Every callback is raised on the main thread. Main thread.
class HostCaptureBackend final : public WindowCaptureBackend {
public:
    // send: hands a command to the host, false when no host is connected.
    // windows: the windows the operator may pick.
    HostCaptureBackend(std::function<bool(const OutputHostProtocol::Command&)> send,
                       std::function<QList<DesktopWindow>()> windows);
    ~HostCaptureBackend() override;

    // WindowCaptureBackend.
    QList<DesktopWindow> windows() override;
    // The size is the host's to choose, from the window's own; throws when no host is connected.
    std::unique_ptr<WindowCaptureStream> start(const DesktopWindow& window, QSize size, Callbacks callbacks) override;

    // The host's events about the capture, as they arrive.
    void started(const OutputHostProtocol::CaptureStartedEvent& event);
    void preview(const OutputHostProtocol::CapturePreviewEvent& event);
    // The host's capture ended by itself: true when it was the one running
    // for this side (an end of one replaced since is late news).
    bool ended();
    // The connection ended: true when a capture ran.
    bool connectionEnded();
    // A capture of this side runs in the host.
    bool isRunning() const;

private:
    struct State;
    class Stream;

    std::shared_ptr<State> m_state;
    std::function<QList<DesktopWindow>()> m_windows;
};

} // namespace vesperon
