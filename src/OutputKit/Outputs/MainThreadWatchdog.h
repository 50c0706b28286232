#pragma once

#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace vesperon {

// Gives the operator the pointer back when the main thread stalls while the
// pointer is hidden over an output. The main event loop beats each time it
// goes to wait and each time it wakes; a thread of its own checks every half
// second how long the loop has been quiet and, past `patience`, shows the
// hidden pointers from there (through the concealer's emergency path) and
// records which displays it brought back, for the next output update to report.
//
// An idle loop is healthy: a pulse timer wakes it well within `patience`, so
// quiet only builds up while an event is being handled. Stopping wakes and
// joins the polling thread, so a stop followed by a start never leaves two.
//
// start, stop and takeRecovered are called on the main thread; checkOnce and
// quietFor from any thread; none of them waits on the main thread.
class MainThreadWatchdog : public QObject {
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;
    using DisplayID = std::uint32_t;
    // Shows the hidden pointers from any thread; answers the displays it showed them on.
    using EmergencyShowAll = std::function<QSet<DisplayID>()>;

    // The program's one watchdog, made on first use on the main thread, over
    // the shared cursor concealer.
    static MainThreadWatchdog& shared();

    explicit MainThreadWatchdog(EmergencyShowAll emergencyShowAll,
                                std::chrono::milliseconds pollInterval = std::chrono::milliseconds(500),
                                QObject* parent = nullptr);
    ~MainThreadWatchdog() override;

    // Seconds without a heartbeat that count as a stall (6 at first).
    double patience() const;
    void setPatience(double seconds);

    // Starts watching; nothing when already watching.
    void start();
    // Stops watching; the polling thread has ended when this returns.
    void stop();
    bool isRunning() const;

    // One stall test at `now`: true when it showed hidden pointers again.
    bool checkOnce(Clock::time_point now);
    // The displays whose pointer was shown again since the last call; empties them.
    QSet<DisplayID> takeRecovered();
    // Seconds since the last heartbeat.
    double quietFor() const;

    // How many stall tests the polling threads have run (tests wait on it).
    int checksDone() const;
    // Polling threads alive now.
    int pollingThreads() const;

private:
    void beat();
    void poll(std::uint64_t generation);

    EmergencyShowAll m_emergencyShowAll;
    const std::chrono::milliseconds m_pollInterval;
    QTimer m_pulse;
    QMetaObject::Connection m_aboutToBlock;
    QMetaObject::Connection m_awake;

    // Guards every field below; held only to read or write them.
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    double m_patience = 6.0;
    Clock::time_point m_lastBeat;
    bool m_isRunning = false;
    std::uint64_t m_generation = 0;
    QSet<DisplayID> m_recoveredDisplays;
    int m_checksDone = 0;
    int m_pollingThreads = 0;

    std::thread m_thread;
};

} // namespace vesperon
