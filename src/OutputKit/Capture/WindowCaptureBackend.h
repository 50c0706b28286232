#pragma once

#include <Platform/Desktop/DesktopWindows.h>

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace vesperon {

// One running capture of a window. Destroying it stops the capture and waits
// until no callback of it runs any more. Made and destroyed on the main thread.
class WindowCaptureStream {
public:
    virtual ~WindowCaptureStream() = default;
};

// How the window capture reaches the desktop: the window list and a stream of
// one window's frames. The program's backend is X's Composite extension; tests give
// a fake whose timing they control.
class WindowCaptureBackend {
public:
    // Raised on any thread (the capture's streaming thread), never after the
    // stream is destroyed.
    struct Callbacks {
        // A BGRA frame of the requested size; frames without a new picture are not delivered.
        std::function<void(const QImage& frame)> frame;
        // Once: empty when frames flow, else the reason it could not start.
        std::function<void(const QString& error)> started;
        // The capture ended by itself (the window closed, the stream failed), and why.
        std::function<void(const QString& reason)> ended;
    };

    virtual ~WindowCaptureBackend() = default;

    // The windows the operator may pick. Main thread; throws an Error.
    virtual QList<DesktopWindow> windows() = 0;
    // Starts capturing at `size` pixels, at most 30 frames a second; the
    // outcome arrives through callbacks.started. Main thread; throws an Error
    // when the capture cannot even be set up.
    virtual std::unique_ptr<WindowCaptureStream> start(const DesktopWindow& window, QSize size,
                                                       Callbacks callbacks) = 0;
};

} // namespace vesperon
