/*
 * Measures processor use as the difference between two successive readings of the process's
 * processor time, divided by the time between them and by the active cores. Each successful sample
 * leaves its processor time and clock for the next one, so the first sample after construction or
 * stop() has nothing to compare with and reports 0. Every input comes through the functions in
 * Sources, so the arithmetic does not depend on the real machine.
 */
#include "SystemLoadMeter.h"

#include <algorithm>
#include <cmath>

namespace vesperon {

SystemLoadMeter::Sources SystemLoadMeter::Sources::machine()
{
    return Sources{[] { return ProcessUsage::read(); }, [] { return ProcessUsage::installedMemoryBytes(); },
                   [] { return ThermalStates::read(); }, [] { return ProcessUsage::activeProcessorCount(); },
                   [] { return QDateTime::currentDateTimeUtc(); }};
}

SystemLoadMeter::SystemLoadMeter(QObject* parent) : SystemLoadMeter(Sources::machine(), parent) {}

SystemLoadMeter::SystemLoadMeter(Sources sources, QObject* parent) : QObject(parent), m_sources(std::move(sources))
{
    m_load.physicalBytes = m_sources.installedMemory();
    m_timer.setInterval(1000);
    // The timer is a member: it dies with the meter, so no tick outlives it.
    connect(&m_timer, &QTimer::timeout, this, &SystemLoadMeter::sample);
}

void SystemLoadMeter::start()
{
    if (isRunning())
        return;
    // Sets the baseline, so that the first tick a second later already has a difference to report.
    sample();
    m_timer.start();
}

void SystemLoadMeter::stop()
{
    if (!isRunning())
        return;
    m_timer.stop();
    // A baseline kept over the pause would make the first sample after a restart average over the
    // whole time stopped.
    m_lastCPUSeconds.reset();
    m_lastSampledAt.reset();
    m_load = SystemLoad{};
    m_load.physicalBytes = m_sources.installedMemory();
}

void SystemLoadMeter::sample()
{
    const std::uint64_t installed = m_sources.installedMemory();
    const ThermalState thermal = m_sources.thermal();
    double fraction = 0;
    std::uint64_t memory = 0;
    // A failed usage reading reports 0 for processor and memory but leaves the baseline alone: the
    // next good sample then averages over the longer gap.
    if (const std::optional<ProcessUsage::Reading> usage = m_sources.processUsage()) {
        const QDateTime now = m_sources.now();
        if (m_lastCPUSeconds && m_lastSampledAt) {
            const double elapsed = static_cast<double>(m_lastSampledAt->msecsTo(now)) / 1000.0;
            // 2 s of processor time within 1 s on 8 cores gives 2 / 1 / 8 = 0.25.
            const int cores = m_sources.activeProcessors();
            // Samples closer than 50 ms give a ratio dominated by clock granularity.
            if (elapsed > 0.05 && cores >= 1)
                fraction = (usage->cpuSeconds - *m_lastCPUSeconds) / elapsed / cores;
        }
        m_lastCPUSeconds = usage->cpuSeconds;
        m_lastSampledAt = now;
        memory = usage->residentBytes;
    }
    m_load = SystemLoad{std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0, memory, installed, thermal};
    if (onReading)
        onReading(m_load);
}

} // namespace vesperon

#include "moc_SystemLoadMeter.cpp"
