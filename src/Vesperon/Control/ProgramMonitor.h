#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace vesperon {

class LiveController;
class OutputPane;
class OutputMonitoring;
struct OutputState;

// What the outputs show now, inside the control window: a header with the
// mode's title and the on-air or lock label, a line on what the outputs
// could not show of the picture, the bar that offers to send an edited live
// slide again, and the program pane, whose mirror subscribes to
// the live controller's published state and so shows every picture the
// outputs show, with their crossfade. Reads everything from the live
// controller and keeps no state. Main thread only.
class ProgramMonitor : public QWidget {
    Q_OBJECT

public:
    // outputs: whose frame relay the mirror shows video from instead of
    // decoding it again; none: the mirror decodes.
    ProgramMonitor(LiveController& live, OutputMonitoring* outputs, QWidget* parent = nullptr);

    OutputPane& pane() const { return *m_pane; }

    // "다시 보내기": the live slide goes out again, past the preview.
    void resendLiveSlide();

private:
    void refreshLabels();
    void refreshLook();
    void showState(const OutputState& state, bool animated);

    LiveController& m_live;
    QPointer<OutputMonitoring> m_outputs;
    QLabel* m_title = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_refusal = nullptr;
    QWidget* m_outdatedBar = nullptr;
    QLabel* m_lockBadge = nullptr;
    QLabel* m_webPage = nullptr;
    OutputPane* m_pane = nullptr;
};

} // namespace vesperon
