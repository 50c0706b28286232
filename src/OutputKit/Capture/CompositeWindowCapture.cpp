/*
 * Captures a desktop window by polling it from a separate thread. start() opens the window on the
 * caller's thread and hands it to a stream, whose thread reads it, fits each picture to the
 * requested size and calls back when the pixels differ from the last one sent. Both threads share
 * the stop flag; destroying the stream sets it and waits for the thread.
 */
#include "CompositeWindowCapture.h"

#include <OutputKit/OutputLog.h>
#include <Platform/Desktop/CompositedWindow.h>

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace vesperon {

namespace {

// The window's own rate is capped here.
constexpr std::chrono::milliseconds kFrameInterval{33};

// Reports one start outcome before anything else: an empty text once the first read finds the
// window there, even unmapped, or the reason when it is already gone. ended follows a good start
// if the window goes away later.
class CompositeStream final : public WindowCaptureStream {
public:
    CompositeStream(std::unique_ptr<CompositedWindow> window, QSize size, WindowCaptureBackend::Callbacks callbacks)
        : m_window(std::move(window)), m_size(size), m_callbacks(std::move(callbacks))
    {
        // Started in the body, once every member run() uses has been built, m_stopping and the
        // condition variable included.
        m_thread = std::thread([this] { run(); });
    }

    ~CompositeStream() override
    {
        {
            // Under the lock, so the flag cannot change between run()'s test of it and its sleep,
            // which would lose the wake-up.
            const std::lock_guard<std::mutex> guard(m_lock);
            m_stopping = true;
        }
        m_wake.notify_all();
        // Joined: no callback of this stream runs after it.
        m_thread.join();
    }

private:
    void run()
    {
        bool started = false;
        QImage last;
        auto next = std::chrono::steady_clock::now();
        while (true) {
            const CompositedWindow::Frame frame = m_window->read();
            if (frame.state == CompositedWindow::State::gone) {
                const QString reason = CompositedWindowError(CompositedWindowError::Kind::windowGone).description();
                qCInfo(lcOutputKit) << "WindowCapture: window" << m_window->window() << "is gone";
                if (!started) {
                    if (m_callbacks.started)
                        m_callbacks.started(reason);
                } else if (m_callbacks.ended) {
                    m_callbacks.ended(reason);
                }
                return;
            }
            if (!std::exchange(started, true) && m_callbacks.started)
                m_callbacks.started(QString());
            if (frame.state == CompositedWindow::State::shown) {
                QImage picture = CompositeWindowCapture::fitted(frame.picture, m_size);
                // A window that stands still costs its subscribers nothing.
                if (picture != last) {
                    last = picture;
                    if (m_callbacks.frame)
                        m_callbacks.frame(picture);
                }
            }
            // Missed slots are not made up in a burst. With a slot at 100 ms and work done at 110
            // the next is 133; done at 160 it is 160, with no wait.
            next = std::max(next + kFrameInterval, std::chrono::steady_clock::now());
            std::unique_lock<std::mutex> lock(m_lock);
            if (m_wake.wait_until(lock, next, [this] { return m_stopping; }))
                return;
        }
    }

    std::unique_ptr<CompositedWindow> m_window;
    QSize m_size;
    WindowCaptureBackend::Callbacks m_callbacks;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace

QList<DesktopWindow> CompositeWindowCapture::windows()
{
    return DesktopWindows::list(QCoreApplication::applicationPid());
}

std::unique_ptr<WindowCaptureStream> CompositeWindowCapture::start(const DesktopWindow& window, QSize size,
                                                                   Callbacks callbacks)
{
    // Set up here, so that a window that is already gone fails at once.
    auto composited = std::make_unique<CompositedWindow>(window.id);
    return std::make_unique<CompositeStream>(std::move(composited), size, std::move(callbacks));
}

QImage CompositeWindowCapture::fitted(const QImage& picture, QSize size)
{
    if (picture.isNull() || size.isEmpty() || picture.size() == size)
        return picture;
    const QImage scaled = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (scaled.size() == size)
        return scaled;
    // The proportions differ, as after the captured window was resized: 800 by 600 into 1920 by
    // 1080 scales to 1440 by 1080 and is drawn 240 pixels from the left.
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.drawImage(QPoint((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2), scaled);
    painter.end();
    return canvas;
}

} // namespace vesperon
