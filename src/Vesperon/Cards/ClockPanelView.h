#pragma once

#include <RenderKit/Clock/ClockState.h>

#include <QDateTime>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;

namespace vesperon {

class LiveController;

// The clock card's body: countdown presets, the remaining time with pause,
// stop and the zero rule, the clock on the audience screen and its look, and
// under them the pre-service aids. It keeps no clock of its own: it shows the
// staged clock when there is one, else the clock on air, and turns every
// control into a call on the live controller, so a refused call simply shows
// the unchanged state again. A one-second tick redraws only the two times.
// Main thread.
class ClockPanelView : public QWidget {
    Q_OBJECT
public:
    explicit ClockPanelView(LiveController& live, QWidget* parent = nullptr);

    // The value every control shows: the staged clock, else the clock on air.
    const ClockState& shownClock() const;
    // One tick's work: the remaining time and the header time at `now`.
    void tick(const QDateTime& now);

    // The pre-service aids at the card's foot.
    QWidget* preServiceSlot() const { return m_preService; }

private:
    void refresh();
    void showTimes();
    QComboBox* cornerMenu(const QString& name);
    void editClock(const std::function<void(ClockState&)>& edit);

    LiveController& m_live;
    QDateTime m_now;
    QTimer* m_tick;

    QLabel* m_countdownBadge;
    QCheckBox* m_countdownSwitch;
    QWidget* m_remainingRow;
    QLabel* m_remaining;
    QLabel* m_ended;
    QWidget* m_controlRow;
    QPushButton* m_cancel;
    QToolButton* m_pauseResume;
    QPushButton* m_stop;
    QToolButton* m_zeroMenu;
    QWidget* m_presetRow;
    QComboBox* m_countdownCorner;

    QLabel* m_clockTime;
    QCheckBox* m_showsClock;
    QLabel* m_clockBadge;
    QWidget* m_clockOptions;
    QCheckBox* m_uses24Hour;
    QCheckBox* m_showsSeconds;
    QComboBox* m_clockCorner;
    QSlider* m_scale;
    QLabel* m_scaleText;

    QWidget* m_preService;
};

} // namespace vesperon
