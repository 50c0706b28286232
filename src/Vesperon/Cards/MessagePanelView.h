#pragma once

#include <QWidget>

class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vesperon {

class LiveController;

// The notice card's body: the notice text, where it shows and in which form,
// and the buttons that put it up and take it down. The notice is the live
// controller's; every edit goes straight to it (and so to the outputs while
// the notice is up), and the card only redraws from it. Main thread.
class MessagePanelView : public QWidget {
    Q_OBJECT
public:
    explicit MessagePanelView(LiveController& live, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void fitField();

    LiveController& m_live;
    QPlainTextEdit* m_text;
    QButtonGroup* m_destination;
    QWidget* m_stageNote;
    QWidget* m_styleRows;
    QButtonGroup* m_style;
    QLabel* m_hint;
    QPushButton* m_show;
    QPushButton* m_hide;
    QLabel* m_onAir;
};

} // namespace vesperon
