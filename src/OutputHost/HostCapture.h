#pragma once

#include "OutputHostProtocol.h"
#include "PreviewPacer.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>

namespace vesperon {

class WindowCapture;

// The output host's window capture as the program drives it: the operator
// picks the window in the control window (its picker lists the windows of the
// X server both processes share) and the host captures it where the outputs
// show it. Each start is answered once with its outcome (CaptureStartedEvent
// with the program's serial), unless a later start or a stop overtook it;
// while the capture runs its frames go back to the capture card as small
// previews, at most one per interval and only as fast as the controller takes
// them, the latest frame last. A capture that ends by itself is told by the
// outputs' own CaptureEndedEvent. Main thread.
class HostCapture : public QObject {
public:
    static constexpr std::chrono::milliseconds previewInterval{200};

    // publish: an event the controller must hear; offer: a picture it may do
    // without, false when it was not sent.
    HostCapture(WindowCapture& capture, std::function<void(const OutputHostProtocol::Event&)> publish,
                std::function<bool(const OutputHostProtocol::Event&)> offer,
                std::chrono::milliseconds interval = previewInterval, QObject* parent = nullptr);
    ~HostCapture() override;

    // Replaces any capture with one of the command's window.
    void start(const OutputHostProtocol::CaptureWindowCommand& command);
    void stop();
    // The serial of the capture whose frames flow; none while none does.
    const std::optional<quint64>& runningSerial() const { return m_running; }

private:
    void startFinished(const QString& error);

    QPointer<WindowCapture> m_capture;
    std::function<void(const OutputHostProtocol::Event&)> m_publish;
    std::function<bool(const OutputHostProtocol::Event&)> m_offer;
    // The start waiting for its outcome.
    std::optional<quint64> m_pending;
    std::optional<quint64> m_running;
    PreviewPacer m_previews;
};

} // namespace vesperon
