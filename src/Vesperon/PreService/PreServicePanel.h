#pragma once

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimeEdit;

namespace vesperon {

class LiveController;

// The operator's face of the announcement loop and the countdown to the
// service start, the last section of the clock card. It keeps no state but
// one note ("이미 지난 시각입니다." after a start that did not take); every
// control reads and writes the pre-service controller, which persists at once.
// Main thread.
class PreServicePanel : public QWidget {
    Q_OBJECT

public:
    // The clock card makes it with the live controller; the panel works
    // through that controller's pre-service commands and readings.
    explicit PreServicePanel(LiveController& live, QWidget* parent = nullptr);

    bool timePassed() const { return m_timePassed; }
    void refresh();

private:
    void startCountdown();
    void setTimePassed(bool passed);

    LiveController& m_live;
    bool m_timePassed = false;

    QSpinBox* m_interval = nullptr;
    QPushButton* m_loopStart = nullptr;
    QPushButton* m_loopStop = nullptr;
    QLabel* m_toNext = nullptr;
    QLabel* m_loopNote = nullptr;
    QWidget* m_setup = nullptr;
    QButtonGroup* m_mode = nullptr;
    QPushButton* m_timeMode = nullptr;
    QPushButton* m_durationMode = nullptr;
    QWidget* m_timeRow = nullptr;
    QTimeEdit* m_time = nullptr;
    QWidget* m_durationRow = nullptr;
    QSpinBox* m_duration = nullptr;
    QLabel* m_passed = nullptr;
    QWidget* m_running = nullptr;
    QLabel* m_remaining = nullptr;
    QCheckBox* m_stopsAtZero = nullptr;
};

} // namespace vesperon
