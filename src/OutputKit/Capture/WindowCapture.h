#pragma once

#include "WindowCaptureBackend.h"
#include "WindowCaptureFeed.h"

#include <Platform/Desktop/DesktopWindows.h>

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vesperon {

// Why a window could not be picked or captured, as the operator reads it.
class WindowCaptureError : public Error {
public:
    enum class Kind { pickerFailed, captureFailed, captureEnded };

    WindowCaptureError(Kind kind, QString reason) : m_kind(kind), m_reason(std::move(reason)) {}
    Kind kind() const { return m_kind; }
    const QString& reason() const { return m_reason; }
    QString description() const override;

private:
    Kind m_kind;
    QString m_reason;
};

// The program's one capture of another application's window, shown by every
// output view that shows the capture. The operator picks a window from the
// desktop's windows (pick() asks the control window to offer the list), the
// capture runs at most 1920 pixels on the longer side and 30 frames a second,
// and every frame reaches the subscribers in subscription order.
//
// Guarantees: at most one frame waits for the main thread at any time (frames
// arriving meanwhile are dropped, so a busy main thread never piles them up);
// a frame, a start outcome or an end of an earlier capture (one stopped or
// replaced since) is ignored; stop() never calls onEnded, a capture that ends
// by itself calls it once and sets failure to why it ended. failure keeps the
// last failure text until the next successful start. Main thread; the backend's callbacks arrive on its own
// thread and only hop here.
class WindowCapture : public QObject, public WindowCaptureFeed {
    Q_OBJECT

public:
    explicit WindowCapture(std::unique_ptr<WindowCaptureBackend> backend, QObject* parent = nullptr);
    ~WindowCapture() override;

    // The program's capture (X's Composite extension), made on first use.
    static WindowCapture& shared();

    // The pixel size a window of `windowPixels` is captured at: the longer side
    // at most 1920, each side whole and at least 2.
    static QSize captureSize(QSize windowPixels);

    bool isCapturing() const { return m_isCapturing; }
    const std::optional<QString>& failure() const { return m_failure; }
    // Called when a running capture ends by itself; not by stop().
    std::function<void()> onEnded;

    // Asks for the operator's choice: reads the desktop's windows and raises
    // pickRequested with them; on failure sets failure and changes nothing else.
    void pick();
    // The windows last offered by pick().
    const QList<DesktopWindow>& offeredWindows() const { return m_offered; }
    // The operator's choice: stops any running capture and starts this one.
    void startCapture(const DesktopWindow& window);
    // Ends the capture; failure stays as it is.
    void stop();

    // WindowCaptureFeed.
    QImage latestFrame() const override { return m_latest; }
    void subscribe(QObject* owner, Delivery delivery) override;
    void unsubscribe(QObject* owner) override;

signals:
    void capturingChanged();
    void failureChanged();
    // The control window offers offeredWindows() and calls startCapture() with the choice.
    void pickRequested();
    // A new frame (or none, when the capture stopped) reached the subscribers.
    void framePublished();
    // The outcome of the latest startCapture(): an empty error when frames
    // flow (isCapturing() is true), else why the window could not be captured
    // (the reason alone; failure() holds it as the operator reads it). Raised
    // once per start that was not stopped or replaced before its outcome,
    // within startCapture() when the capture cannot even be set up.
    void startFinished(const QString& error);

private:
    struct Subscriber {
        QPointer<QObject> owner;
        Delivery deliver;
    };
    // At most one frame hop in flight; shared with the streaming thread.
    struct HopFlag {
        std::mutex lock;
        bool pending = false;
    };

    void setCapturing(bool capturing);
    void setFailure(const std::optional<QString>& failure);
    void startCompleted(quint64 generation, const QString& error);
    void frameArrived(quint64 generation, const QImage& frame);
    void streamEnded(quint64 generation, const QString& reason);
    void publish(const QImage& frame);
    void dropSubscribers(QObject* owner);

    std::unique_ptr<WindowCaptureBackend> m_backend;
    bool m_isCapturing = false;
    std::optional<QString> m_failure;
    std::unique_ptr<WindowCaptureStream> m_stream;
    QImage m_latest;
    QList<Subscriber> m_subscribers;
    QList<DesktopWindow> m_offered;
    quint64 m_generation = 0;
};

} // namespace vesperon
