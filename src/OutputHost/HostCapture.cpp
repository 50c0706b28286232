#include "HostCapture.h"

#include <OutputKit/Capture/WindowCapture.h>
#include <Platform/Desktop/DesktopWindows.h>

namespace vesperon {

using namespace OutputHostProtocol;

namespace {

// GStreamer's reasons can run long; the operator reads a line. A UTF-16 unit
// is at most three bytes of UTF-8, so this many stay within the wire's bound.
constexpr qsizetype kReasonUnits = maxReasonBytes / 4;

} // namespace

HostCapture::HostCapture(WindowCapture& capture, std::function<void(const Event&)> publish,
                         std::function<bool(const Event&)> offer, std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent)
    , m_capture(&capture)
    , m_publish(std::move(publish))
    , m_offer(std::move(offer))
    , m_previews(interval, [this](const QImage& frame) {
        // Scaled only when it goes: most frames are replaced while they wait.
        return !m_running || m_offer(CapturePreviewEvent{*m_running, previewOf(frame)});
    })
{
    connect(&capture, &WindowCapture::startFinished, this, &HostCapture::startFinished);
    connect(&capture, &WindowCapture::capturingChanged, this, [this] {
        // Stopped, replaced or ended by itself: no frame of it goes any more.
        if (m_capture && !m_capture->isCapturing()) {
            m_running.reset();
            m_previews.drop();
        }
    });
    capture.subscribe(this, [this](const QImage& frame) {
        if (m_running && !frame.isNull())
            m_previews.offer(frame);
    });
}

HostCapture::~HostCapture()
{
    if (m_capture)
        m_capture->unsubscribe(this);
}

void HostCapture::start(const CaptureWindowCommand& command)
{
    if (!m_capture)
        return;
    m_running.reset();
    m_previews.drop();
    m_pending = command.serial;
    DesktopWindow window;
    window.id = command.windowID;
    window.pixelSize = command.pixelSize;
    // The outcome may come at once (a window that is gone), or later from the stream.
    m_capture->startCapture(window);
}

void HostCapture::stop()
{
    m_pending.reset();
    m_running.reset();
    m_previews.drop();
    if (m_capture)
        m_capture->stop();
}

void HostCapture::startFinished(const QString& error)
{
    if (!m_pending)
        return;
    const quint64 serial = *m_pending;
    m_pending.reset();
    if (error.isEmpty())
        m_running = serial;
    if (m_publish)
        m_publish(CaptureStartedEvent{serial, error.left(kReasonUnits)});
}

} // namespace vesperon
