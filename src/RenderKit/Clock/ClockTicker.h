#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

namespace vesperon {

// The once-a-second beat of a clock overlay, aligned to the wall clock's
// second boundaries: a plain repeating one-second timer drifts against the
// clock and, started at x.999, would show every second almost a second late
// and now and then skip one. Each beat is armed afresh for just after the
// next whole second. The host checks the overlay's displayed text on tick().
// Main thread.
class ClockTicker : public QObject {
    Q_OBJECT

public:
    // How long after the boundary a beat fires, so the clock reads the new second.
    static constexpr int boundaryMarginMs = 5;

    explicit ClockTicker(QObject* parent = nullptr);

    bool isRunning() const { return m_timer.isActive(); }
    // Nothing while running.
    void start();
    void stop();

    // Milliseconds from now to the beat after the next whole second (1 to 1000 + margin).
    static int msecsToNextBeat(const QDateTime& now);

signals:
    void tick();

private:
    void beat();

    QTimer m_timer;
};

} // namespace vesperon
