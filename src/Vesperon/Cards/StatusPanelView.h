#pragma once

#include <RenderKit/Outputs/OutputHealth.h>

#include <QWidget>

class QLabel;

namespace vesperon {

class LiveController;

// The small coloured health mark beside the status card's title.
class StatusBadge : public QWidget {
    Q_OBJECT
public:
    explicit StatusBadge(QWidget* parent = nullptr);
    void setHealth(OutputHealth health);
    OutputHealth health() const { return m_health; }
    QString text() const;

private:
    OutputHealth m_health = OutputHealth::fine;
    QLabel* m_symbol;
    QLabel* m_text;
};

// The status card's body: frames against the video's own rate, processor
// share, memory and heat, each coloured by its grade. It measures nothing:
// it redraws from the live controller's two readings when a new one arrives.
// Main thread.
class StatusPanelView : public QWidget {
    Q_OBJECT
public:
    explicit StatusPanelView(LiveController& live, QWidget* parent = nullptr);

    // Redraws from the readings; public so that a benchmark can time one reading.
    void refresh();

private:
    class MemoryBar;

    LiveController& m_live;
    QLabel* m_frames;
    QLabel* m_cpu;
    QLabel* m_note;
    QLabel* m_memory;
    MemoryBar* m_bar;
    QLabel* m_thermal;
};

} // namespace vesperon
