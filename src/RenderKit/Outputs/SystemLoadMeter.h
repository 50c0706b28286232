#pragma once

#include "SystemLoad.h"

#include <Platform/Processes/ProcessUsage.h>

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace vesperon {

// Samples once a second what the program costs the machine (SystemLoad) and
// hands each reading to onReading. Stopped or running; the live controller
// owns it. Main thread only.
class SystemLoadMeter : public QObject {
    Q_OBJECT

public:
    // Where a sample comes from; the real machine unless a test gives its own.
    struct Sources {
        std::function<std::optional<ProcessUsage::Reading>()> processUsage;
        std::function<std::uint64_t()> installedMemory;
        std::function<ThermalState()> thermal;
        std::function<int()> activeProcessors;
        std::function<QDateTime()> now;

        static Sources machine();
    };

    explicit SystemLoadMeter(QObject* parent = nullptr);
    SystemLoadMeter(Sources sources, QObject* parent);

    bool isRunning() const { return m_timer.isActive(); }
    // Takes one sample at once, then one every second. Nothing while running.
    void start();
    // Forgets the previous processor time and resets the reading to an idle
    // one, without a callback. Nothing while stopped.
    void stop();
    // One sample now; the timer calls it every second.
    void sample();

    const SystemLoad& load() const { return m_load; }
    std::function<void(const SystemLoad&)> onReading;

private:
    Sources m_sources;
    SystemLoad m_load;
    QTimer m_timer;
    std::optional<double> m_lastCPUSeconds;
    std::optional<QDateTime> m_lastSampledAt;
};

} // namespace vesperon
