#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace vesperon {

class LiveController;
class OutputPane;

// What the next TAKE will send, in preview/program mode: the preview picture
// in a still pane (video shows as a still, nothing plays, and the pane never
// becomes the program mirror), the staged-blank bar with its cancel button and
// the TAKE button. Keeps no state. Main thread only.
class PreviewMonitor : public QWidget {
    Q_OBJECT

public:
    explicit PreviewMonitor(LiveController& live, QWidget* parent = nullptr);

    OutputPane& pane() const { return *m_pane; }
    // The reminder of the key that takes, e.g. "Space = TAKE".
    void setTakeKeyName(const QString& keyName);

    // TAKE: a text edit under way ends first, then the staged item goes on air.
    void takeStaged();

private:
    void refresh();

    LiveController& m_live;
    QLabel* m_takeHint = nullptr;
    QLabel* m_webPage = nullptr;
    QWidget* m_stagedBlankBar = nullptr;
    QPushButton* m_take = nullptr;
    OutputPane* m_pane = nullptr;
};

} // namespace vesperon
