#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QWidget;

namespace vesperon {

// A measuring hook for start-up, for scripts that time the program from its
// launch to its first painted control window (scripts/measure-startup.sh).
// When the environment variable VESPERON_STARTUP_PROBE names a file, the
// first time the watched window has painted and flushed, the wall-clock time
// in milliseconds since the epoch is written there, once. Then, for the next
// few seconds (start-up runs right after that paint), the probe watches how
// long the main thread leaves input waiting: a line "stall <ms>" adds the
// longest wait a timer of the main thread saw beyond its interval. Without
// the variable nothing is installed. Main thread only.
class StartupProbe : public QObject {
    Q_OBJECT

public:
    // Watches `window` when the variable is set; the probe is the window's child.
    static void watch(QWidget& window);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    StartupProbe(QWidget& window, QString path);
    void record();
    void watchStalls();
    void tick();
    void recordStall();

    QString m_path;
    bool m_painted = false;
    QElapsedTimer m_clock;
    qint64 m_lastTick = 0;
    qint64 m_longestStall = 0;
};

} // namespace vesperon
