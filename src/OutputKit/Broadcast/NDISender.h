#pragma once

#include <RenderKit/Broadcast/NDIError.h>
#include "NDIFrameBuffer.h"
#include "NDIRuntime.h"

#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace vesperon {

// One run of the NDI source: a thread that creates the library's sender
// under the first name it accepts and sends the latest finished frame 30 times
// a second while anyone is connected. One per start; never restarted.
//
// Sender threads of one process take turns (a process-wide lock held for the
// whole run), so a new start waits until the previous sender has given its
// instance back to the library.
class NDISender : public std::enable_shared_from_this<NDISender> {
public:
    // onFailure is called on the sender thread.
    NDISender(std::shared_ptr<const NDIRuntime> runtime, QStringList names,
              std::function<void(const NDIError&)> onFailure);

    // Only the first call starts the thread.
    void start();
    // The thread leaves its loop, releases the library and ends by itself.
    void requestStop();
    // The frame to send from the next tick on; it must not change afterwards.
    void setFrame(std::shared_ptr<const NDIFrameBuffer> frame);

    qint64 sentCount() const;
    bool isStarted() const;
    // Waits until the thread has released the library (or never ran).
    bool waitUntilFinished(std::chrono::milliseconds timeout) const;

    static constexpr auto frameInterval = std::chrono::nanoseconds(1'000'000'000 / 30);

private:
    void run();
    void finish();

    const std::shared_ptr<const NDIRuntime> m_runtime;
    const QStringList m_names;
    const std::function<void(const NDIError&)> m_onFailure;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_condition;
    std::shared_ptr<const NDIFrameBuffer> m_frame;
    bool m_stopRequested = false;
    bool m_started = false;
    bool m_finished = false;
    qint64 m_sentCount = 0;
};

} // namespace vesperon
