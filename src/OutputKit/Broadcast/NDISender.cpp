/*
 * Runs one NDI source on its own detached thread, from creating the library's instance to giving
 * it back. The thread first takes a process-wide lock, then initialises the library, tries the
 * names in order and enters a paced loop that sends the latest frame. Other threads only set flags
 * or swap the frame under m_mutex, and m_condition carries both the stop request and the end of
 * the run. Library calls are made without m_mutex held, so a slow one does not block those
 * callers.
 */
#include "NDISender.h"

#include <OutputKit/OutputLog.h>

#include <sys/prctl.h>

#include <thread>

namespace vesperon {

namespace {
std::mutex senderLock;
} // namespace

NDISender::NDISender(std::shared_ptr<const NDIRuntime> runtime, QStringList names,
                     std::function<void(const NDIError&)> onFailure)
    : m_runtime(std::move(runtime)), m_names(std::move(names)), m_onFailure(std::move(onFailure))
{
}

void NDISender::start()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_started)
            return;
        m_started = true;
    }
    // The thread holds a shared reference, so the sender outlives its owner's pointer until run
    // returns. This requires the object to be owned by a shared_ptr already.
    std::thread([self = shared_from_this()] { self->run(); }).detach();
}

void NDISender::requestStop()
{
    const std::lock_guard lock(m_mutex);
    m_stopRequested = true;
    // Cuts the wait between ticks short, so a stop need not sit out the rest of the interval.
    m_condition.notify_all();
}

void NDISender::setFrame(std::shared_ptr<const NDIFrameBuffer> frame)
{
    // No wake-up: the next tick picks it up, so the rate stays even.
    const std::lock_guard lock(m_mutex);
    m_frame = std::move(frame);
}

qint64 NDISender::sentCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_sentCount;
}

bool NDISender::isStarted() const
{
    const std::lock_guard lock(m_mutex);
    return m_started;
}

bool NDISender::waitUntilFinished(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // Without a started thread nobody would ever set m_finished, and the wait would run to its
    // timeout.
    if (!m_started)
        return true;
    return m_condition.wait_for(lock, timeout, [this] { return m_finished; });
}

void NDISender::finish()
{
    const std::lock_guard lock(m_mutex);
    m_finished = true;
    m_condition.notify_all();
}

void NDISender::run()
{
    // The kernel keeps 15 bytes of a thread name; the rest is cut off.
    prctl(PR_SET_NAME, "Vesperon NDI sender");
    {
        // Held for the whole run and released on every way out, so that a
        // sender that ends early never leaves the next start waiting.
        const std::lock_guard running(senderLock);
        {
            const std::lock_guard lock(m_mutex);
            // A stop may arrive while this thread waits its turn; the library is then left
            // untouched. The flag is set directly because finish would lock m_mutex a second time.
            if (m_stopRequested) {
                m_finished = true;
                m_condition.notify_all();
                return;
            }
        }
        if (!m_runtime->initialize()) {
            qCWarning(lcOutputKit) << "NDI runtime would not initialise";
            m_onFailure(NDIError::senderFailed());
            finish();
            return;
        }
        void* instance = nullptr;
        for (const QString& name : m_names) {
            // Kept in a local so that the pointer in settings stays valid during sendCreate.
            const QByteArray utf8 = name.toUtf8();
            NDIRecords::SendCreate settings;
            settings.name = utf8.constData();
            instance = m_runtime->sendCreate(&settings);
            if (instance)
                break;
        }
        if (!instance) {
            qCWarning(lcOutputKit) << "NDI runtime refused every source name";
            m_onFailure(NDIError::senderFailed());
            // Balances the successful initialize; the failure path above has nothing to undo.
            m_runtime->destroy();
            finish();
            return;
        }

        using Clock = std::chrono::steady_clock;
        Clock::time_point deadline = Clock::now();
        std::unique_lock lock(m_mutex);
        while (!m_stopRequested) {
            // This copy keeps the picture alive while it is sent, even if setFrame replaces it
            // meanwhile.
            const std::shared_ptr<const NDIFrameBuffer> frame = m_frame;
            lock.unlock();
            // The zero timeout asks for the count without waiting. With no frame or no viewer the
            // tick passes unsent and uncounted, but the pace goes on.
            if (frame && (!m_runtime->connections || m_runtime->connections(instance, 0) >= 1)) {
                NDIRecords::VideoFrame video;
                video.width = frame->width();
                video.height = frame->height();
                video.fourCC = NDIRecords::fourCCBGRA;
                video.frameRateNumerator = 30000;
                video.frameRateDenominator = 1000;
                video.pictureAspectRatio = frame->height() > 0 ? float(frame->width()) / float(frame->height()) : 0.f;
                video.frameFormat = NDIRecords::frameFormatProgressive;
                video.timecode = NDIRecords::synthesizedTimecode;
                video.data = frame->bytes();
                video.lineStride = frame->bytesPerRow();
                m_runtime->sendVideo(instance, &video);
                lock.lock();
                ++m_sentCount;
                lock.unlock();
            }
            // Deadlines advance by whole frames, so a slow send does not lower
            // the rate; a tick that is already late starts over from now
            // instead of sending a burst.
            deadline += frameInterval;
            const Clock::time_point now = Clock::now();
            if (deadline < now)
                deadline = now;
            lock.lock();
            // Loops because a wait can wake early without a stop or a reached deadline.
            while (!m_stopRequested && Clock::now() < deadline)
                m_condition.wait_until(lock, deadline);
        }
        lock.unlock();
        // The instance goes before the library that made it, and both before senderLock is
        // released to the next sender.
        m_runtime->sendDestroy(instance);
        m_runtime->destroy();
    }
    finish();
}

} // namespace vesperon
