#pragma once

#include "WindowCaptureBackend.h"

namespace vesperon {

// Window capture on X11 through the Composite extension (CompositedWindow):
// the window's own picture, also while other windows cover it, in its
// visual's colours, fitted into the requested size on black, at most 30
// frames a second and only when the picture changed. A window that is
// destroyed ends the capture ("창이 닫혔습니다"); one that is unmapped
// sends nothing until it is shown again. The window list is the desktop's
// (EWMH), without the program's own windows.
//
// Wayland has no window ids for other clients: there the desktop portal's
// screen cast would be the way; until that is built, picking fails with the
// reason "X 디스플레이에 연결할 수 없습니다". Main thread; each capture reads
// the window on a thread of its own, where its callbacks are raised.
class CompositeWindowCapture final : public WindowCaptureBackend {
public:
    QList<DesktopWindow> windows() override;
    std::unique_ptr<WindowCaptureStream> start(const DesktopWindow& window, QSize size, Callbacks callbacks) override;

    // The picture fitted within size in its proportions, centred on black;
    // the picture itself when it has that size already. Any thread.
    static QImage fitted(const QImage& picture, QSize size);
};

} // namespace vesperon
