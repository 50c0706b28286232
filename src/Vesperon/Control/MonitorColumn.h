#pragma once

#include "MediaTransportBar.h"

#include <SongKit/Model/SongTypes.h>

#include <QWidget>

#include <functional>

class QLabel;
class QSlider;
class QSpinBox;

namespace vesperon {

class LiveController;
class OutputMonitoring;
class PreviewMonitor;
class ProgramMonitor;

// The top of the control window's right-hand column: the program monitor;
// the preview monitor in preview/program mode or the next slide's text in
// direct mode; the media transport while a video is on air (or the waiting
// row while no audience view plays it yet); and the transition time. Owns no
// model: it shows and hides its blocks from the live controller's values.
// Main thread only.
class MonitorColumn : public QWidget {
    Q_OBJECT

public:
    MonitorColumn(LiveController& live, OutputMonitoring* outputs, QWidget* parent = nullptr);

    ProgramMonitor& programMonitor() const { return *m_program; }
    PreviewMonitor& previewMonitor() const { return *m_preview; }
    MediaTransportBar& transport() const { return *m_transport; }

    // Whether an audience view exists to play the video on air.
    void setHasAudienceView(std::function<bool()> hasAudienceView);

private:
    QWidget* buildNextSlidePanel();
    QWidget* buildTransitionControl();
    void refresh();
    void refreshTransition();
    void showNextPicture(const SlidePtr& next);

    LiveController& m_live;
    std::function<bool()> m_hasAudienceView;
    ProgramMonitor* m_program = nullptr;
    PreviewMonitor* m_preview = nullptr;
    QWidget* m_nextPanel = nullptr;
    QLabel* m_nextText = nullptr;
    // Counts the next-slide pictures asked for: only the latest is shown.
    quint64 m_nextPictureGeneration = 0;
    MediaTransportBar* m_transport = nullptr;
    VideoWaitingRow* m_waiting = nullptr;
    QLabel* m_transitionValue = nullptr;
    QSlider* m_transitionSlider = nullptr;
    QSpinBox* m_transitionStepper = nullptr;
};

} // namespace vesperon
