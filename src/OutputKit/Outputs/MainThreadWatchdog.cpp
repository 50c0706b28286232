/*
 * Runs a polling thread that compares the time of the main loop's last heartbeat with the allowed
 * patience and fires the emergency callback once the gap is too long. The main thread writes beats
 * through direct dispatcher connections, and the poller reads them under the same lock. A
 * generation number ties each polling thread to the start that made it, so a stop or a newer start
 * ends it. Recovered displays collect until the main thread takes them.
 */
#include "MainThreadWatchdog.h"

#include "CursorConcealer.h"
#include <OutputKit/OutputLog.h>

#include <Platform/Log/Log.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <pthread.h>

namespace vesperon {

MainThreadWatchdog& MainThreadWatchdog::shared()
{
    static MainThreadWatchdog* instance = [] {
        // Fetching the concealer here means its first-use construction happens on the caller's
        // thread, not later on the polling thread.
        CursorConcealer* concealer = &CursorConcealer::shared();
        return new MainThreadWatchdog([concealer] { return concealer->emergencyShowAll(); },
                                      std::chrono::milliseconds(500), QCoreApplication::instance());
    }();
    return *instance;
}

MainThreadWatchdog::MainThreadWatchdog(EmergencyShowAll emergencyShowAll, std::chrono::milliseconds pollInterval,
                                       QObject* parent)
    : QObject(parent)
    , m_emergencyShowAll(std::move(emergencyShowAll))
    , m_pollInterval(pollInterval)
    , m_lastBeat(Clock::now())
{
    m_pulse.setTimerType(Qt::CoarseTimer);
    // The pulse has nothing to do: waking the loop is the heartbeat.
    connect(&m_pulse, &QTimer::timeout, this, [] {});
}

MainThreadWatchdog::~MainThreadWatchdog()
{
    // The polling thread uses this object, and destroying a std::thread that is still joinable
    // ends the program.
    stop();
}

double MainThreadWatchdog::patience() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_patience;
}

void MainThreadWatchdog::setPatience(double seconds)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_patience = seconds;
    }
    // An idle loop must wake several times within the patience.
    const int pulseMs = std::max(50, static_cast<int>(seconds * 1000 / 4));
    // With the first patience of 6 s the pulse comes every 1500 ms; a patience of 0.1 s would give
    // 25 ms and is raised to 50.
    m_pulse.setInterval(pulseMs);
}

void MainThreadWatchdog::start()
{
    std::uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_isRunning)
            return;
        m_isRunning = true;
        // Counts from now, so quiet time from before the start is not taken for a stall.
        m_lastBeat = Clock::now();
        generation = ++m_generation;
    }
    // A thread from an earlier run has been joined by stop(); this guards a
    // start after a thread ended on its own.
    if (m_thread.joinable())
        m_thread.join();

    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread())) {
        m_aboutToBlock = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &MainThreadWatchdog::beat,
                                 Qt::DirectConnection);
        m_awake = connect(dispatcher, &QAbstractEventDispatcher::awake, this, &MainThreadWatchdog::beat,
                          Qt::DirectConnection);
    }
    // Calls the setter for its side effect: the pulse has no interval until setPatience computes
    // one.
    setPatience(patience());
    m_pulse.start();

    m_thread = std::thread([this, generation] { poll(generation); });
    qCDebug(lcOutputKit) << "watchdog started";
}

void MainThreadWatchdog::stop()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_isRunning = false;
        // Changed under the lock, so the poller cannot miss it between testing its condition and
        // going to sleep.
        ++m_generation;
    }
    m_wake.notify_all();
    disconnect(m_aboutToBlock);
    disconnect(m_awake);
    m_pulse.stop();
    // The thread wakes at once from its wait; joining costs at most one stall test.
    if (m_thread.joinable())
        m_thread.join();
}

bool MainThreadWatchdog::isRunning() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_isRunning;
}

void MainThreadWatchdog::beat()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_lastBeat = Clock::now();
}

void MainThreadWatchdog::poll(std::uint64_t generation)
{
    // Linux keeps 15 characters of a thread name.
    pthread_setname_np(pthread_self(), "vesperon.wdog");
    std::unique_lock<std::mutex> lock(m_lock);
    ++m_pollingThreads;
    while (m_isRunning && m_generation == generation) {
        lock.unlock();
        // Runs unlocked because checkOnce takes the same lock, which is not recursive.
        checkOnce(Clock::now());
        lock.lock();
        ++m_checksDone;
        m_wake.wait_for(lock, m_pollInterval, [&] { return !m_isRunning || m_generation != generation; });
    }
    --m_pollingThreads;
}

bool MainThreadWatchdog::checkOnce(Clock::time_point now)
{
    double quietSeconds = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_isRunning)
            return false;
        // A beat that arrives after `now` was read makes this negative, which counts as healthy.
        // At a 500 ms poll and 6 s patience, a stall is noticed roughly 6 to 6.5 s in.
        quietSeconds = std::chrono::duration<double>(now - m_lastBeat).count();
        if (quietSeconds < m_patience)
            return false;
    }
    // Called without the lock, so a main loop that comes back to life can beat without waiting for
    // the restore.
    const QSet<DisplayID> shown = m_emergencyShowAll ? m_emergencyShowAll() : QSet<DisplayID>();
    // A stall with no pointer hidden leaves no trace.
    if (shown.isEmpty())
        return false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_recoveredDisplays.unite(shown);
    }
    diagnostic(QString::asprintf("메인 스레드가 %.0f초 멈춰 커서를 되돌렸습니다", quietSeconds));
    return true;
}

QSet<MainThreadWatchdog::DisplayID> MainThreadWatchdog::takeRecovered()
{
    std::lock_guard<std::mutex> guard(m_lock);
    QSet<DisplayID> taken;
    taken.swap(m_recoveredDisplays);
    return taken;
}

double MainThreadWatchdog::quietFor() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return std::chrono::duration<double>(Clock::now() - m_lastBeat).count();
}

int MainThreadWatchdog::checksDone() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_checksDone;
}

int MainThreadWatchdog::pollingThreads() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pollingThreads;
}

} // namespace vesperon

#include "moc_MainThreadWatchdog.cpp"
