/*
 * Runs one window capture at a time and hands its frames to subscribers on the main thread. pick()
 * reads the window list and signals for a choice, which comes back through startCapture(). The
 * backend's callbacks arrive on another thread and post queued calls that end in startCompleted(),
 * frameArrived() or streamEnded(). Each post carries the generation it was made under; stop() and
 * an end advance the counter, so late posts are ignored. A null image tells subscribers that there
 * is no picture.
 */
#include "WindowCapture.h"

#include "CompositeWindowCapture.h"
#include <OutputKit/OutputLog.h>

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace vesperon {

QString WindowCaptureError::description() const
{
    switch (m_kind) {
    case Kind::pickerFailed:
        return QStringLiteral("창 선택을 열지 못했습니다: ") + m_reason;
    case Kind::captureFailed:
        return QStringLiteral("창을 가져오지 못했습니다: ") + m_reason;
    case Kind::captureEnded:
        return QStringLiteral("창 공유가 끝났습니다: ") + m_reason;
    }
    return m_reason;
}

WindowCapture::WindowCapture(std::unique_ptr<WindowCaptureBackend> backend, QObject* parent)
    : QObject(parent), m_backend(std::move(backend))
{
}

WindowCapture::~WindowCapture()
{
    // Joins the streaming thread before the fields its hops refer to go.
    m_stream.reset();
}

WindowCapture& WindowCapture::shared()
{
    // Never destroyed: output views may unsubscribe from it until the very
    // end. A running capture stops when the application quits.
    static WindowCapture* capture = [] {
        auto* made = new WindowCapture(std::make_unique<CompositeWindowCapture>());
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, made, &WindowCapture::stop);
        return made;
    }();
    return *capture;
}

// Scales both sides by 1920 / longer side and does not enlarge: 3840 by 2160 gives 1920 by 1080.
// The floor of 2 applies last, so 3840 by 2 becomes 1920 by 1 and then 1920 by 2, and an empty
// size of 0 by 0 gives 2 by 2.
QSize WindowCapture::captureSize(QSize windowPixels)
{
    double width = std::max(0, windowPixels.width());
    double height = std::max(0, windowPixels.height());
    constexpr double longest = 1920;
    const double longer = std::max(width, height);
    if (longer > longest) {
        width *= longest / longer;
        height *= longest / longer;
    }
    return QSize(std::max(2, int(std::trunc(width))), std::max(2, int(std::trunc(height))));
}

void WindowCapture::setCapturing(bool capturing)
{
    if (capturing == m_isCapturing)
        return;
    m_isCapturing = capturing;
    emit capturingChanged();
}

void WindowCapture::setFailure(const std::optional<QString>& failure)
{
    if (failure == m_failure)
        return;
    m_failure = failure;
    emit failureChanged();
}

void WindowCapture::pick()
{
    try {
        // Assigned only if listing succeeds, so a failed pick leaves the earlier offer in place.
        m_offered = m_backend->windows();
    } catch (const Error& error) {
        setFailure(WindowCaptureError(WindowCaptureError::Kind::pickerFailed, error.description()).description());
        return;
    }
    emit pickRequested();
}

void WindowCapture::startCapture(const DesktopWindow& window)
{
    // Comes before the generation is read, because stop() advances it; the other way round this
    // capture's own posts would look stale.
    stop();
    const quint64 generation = m_generation;
    // One flag per capture, so a hop still in flight from an earlier one holds back none of this one's frames.
    const auto pending = std::make_shared<HopFlag>();

    WindowCaptureBackend::Callbacks callbacks;
    // The stream is destroyed (and its thread joined) before this object, so
    // posting to it is safe; a hop of an older capture finds another generation.
    callbacks.frame = [this, generation, pending](const QImage& frame) {
        // A null image means no picture to subscribers, so one from the backend must not pass as a
        // frame.
        if (frame.isNull())
            return;
        {
            const std::lock_guard<std::mutex> guard(pending->lock);
            if (pending->pending)
                return;
            pending->pending = true;
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation, pending, frame] {
                {
                    // Lowered before delivery, so a frame captured while subscribers are busy can
                    // still queue behind this one.
                    const std::lock_guard<std::mutex> guard(pending->lock);
                    pending->pending = false;
                }
                frameArrived(generation, frame);
            },
            Qt::QueuedConnection);
    };
    callbacks.started = [this, generation](const QString& error) {
        QMetaObject::invokeMethod(
            this, [this, generation, error] { startCompleted(generation, error); }, Qt::QueuedConnection);
    };
    callbacks.ended = [this, generation](const QString& reason) {
        QMetaObject::invokeMethod(
            this, [this, generation, reason] { streamEnded(generation, reason); }, Qt::QueuedConnection);
    };

    try {
        // The first callback may run before m_stream is assigned, but its queued call waits for
        // the event loop and so finds the stream in place.
        m_stream = m_backend->start(window, captureSize(window.pixelSize), std::move(callbacks));
    } catch (const Error& error) {
        m_stream.reset();
        setFailure(WindowCaptureError(WindowCaptureError::Kind::captureFailed, error.description()).description());
        emit startFinished(error.description());
        return;
    }
    qCInfo(lcOutputKit) << "WindowCapture: starting window" << window.id << window.title;
    setFailure(std::nullopt);
}

void WindowCapture::startCompleted(quint64 generation, const QString& error)
{
    // A failed start leaves the generation as it is; the empty m_stream is what turns away its
    // later posts.
    if (generation != m_generation || !m_stream)
        return;
    if (!error.isEmpty()) {
        m_stream.reset();
        setCapturing(false);
        setFailure(WindowCaptureError(WindowCaptureError::Kind::captureFailed, error).description());
        emit startFinished(error);
        return;
    }
    setCapturing(true);
    emit startFinished(QString());
}

void WindowCapture::stop()
{
    // Advanced first, so that posts made while the stream is being torn down are already out of
    // date.
    ++m_generation;
    std::unique_ptr<WindowCaptureStream> stream = std::move(m_stream);
    stream.reset();
    m_latest = QImage();
    setCapturing(false);
    publish(QImage());
}

void WindowCapture::frameArrived(quint64 generation, const QImage& frame)
{
    if (generation != m_generation || !m_stream)
        return;
    m_latest = frame;
    publish(frame);
}

void WindowCapture::streamEnded(quint64 generation, const QString& reason)
{
    if (generation != m_generation || !m_stream)
        return;
    ++m_generation;
    m_stream.reset();
    m_latest = QImage();
    setCapturing(false);
    publish(QImage());
    // The operator reads on the card why the window is no longer shared.
    setFailure(WindowCaptureError(WindowCaptureError::Kind::captureEnded, reason).description());
    qCInfo(lcOutputKit) << "WindowCapture: the capture ended:" << reason;
    // Last, with state, failure and subscribers already settled, so the handler may start another
    // capture.
    if (onEnded)
        onEnded();
}

void WindowCapture::dropSubscribers(QObject* owner)
{
    // A null owner removes just the entries whose owner has been destroyed.
    m_subscribers.removeIf([owner](const Subscriber& subscriber) {
        return subscriber.owner.isNull() || (owner && subscriber.owner == owner);
    });
}

void WindowCapture::subscribe(QObject* owner, Delivery delivery)
{
    // Subscribing again replaces the owner's entry and moves it to the end of the delivery order.
    dropSubscribers(owner);
    m_subscribers.append(Subscriber{owner, delivery});
    if (delivery)
        delivery(m_latest);
}

void WindowCapture::unsubscribe(QObject* owner)
{
    dropSubscribers(owner);
}

void WindowCapture::publish(const QImage& frame)
{
    dropSubscribers(nullptr);
    // A delivery may subscribe or unsubscribe: walk a copy.
    const QList<Subscriber> subscribers = m_subscribers;
    for (const Subscriber& subscriber : subscribers) {
        // Checked again for each entry, as an earlier delivery may have destroyed a later owner.
        // One that merely unsubscribed meanwhile still gets this frame from the copy.
        if (subscriber.owner && subscriber.deliver)
            subscriber.deliver(frame);
    }
    emit framePublished();
}

} // namespace vesperon

#include "moc_WindowCapture.cpp"
