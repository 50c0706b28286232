#pragma once

#include "WindowCaptureBackend.h"

namespace vesperon {

// Window capture through GStreamer on X11: ximagesrc on the chosen window,
// scaled and converted to BGRA at the requested size, at most 30 frames a
// second, into an appsink that hands each frame over as a QImage. The window
// list is the desktop's (EWMH), without the program's own windows.
//
// Wayland has no window ids for other clients: there the desktop portal's
// screen cast would feed pipewiresrc; until that is built, picking fails with
// the reason "X 디스플레이에 연결할 수 없습니다". Main thread; frames and bus
// messages are delivered on GStreamer's threads.
class GStreamerWindowCapture final : public WindowCaptureBackend {
public:
    GStreamerWindowCapture();

    QList<DesktopWindow> windows() override;
    std::unique_ptr<WindowCaptureStream> start(const DesktopWindow& window, QSize size, Callbacks callbacks) override;
};

} // namespace vesperon
