#pragma once

#include <QList>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;

namespace vesperon {

class SlideEditorModel;
class SliderRow;

// The slide editor's right column: the settings of the one text box selected
// on the canvas, found again on the edited slide each time it is shown, so
// that after undo, redo or a rebuilt song it shows (and edits) the box the
// song holds now, or nothing. Its controls are made once and only take new
// values on refresh, so a slider being dragged is never replaced under the
// pointer. Every change is one inspector edit of the model; notes are typed
// into the edited slide in bursts. Main thread only.
class InspectorView : public QWidget {
    Q_OBJECT

public:
    explicit InspectorView(SlideEditorModel& model, QWidget* parent = nullptr);

    // Shows the inspected box (or the empty state) and the edited slide's notes as they are now.
    void refresh();

    // For tests: the four position rows (X, Y, 폭, 높이).
    const QList<SliderRow*>& positionRows() const { return m_position; }
    QLabel* templateNotice() const { return m_notice; }
    QPushButton* templatePositionButton() const { return m_toTemplate; }
    QPlainTextEdit* notesEditor() const { return m_notes; }
    QCheckBox* autoShrinkSwitch() const { return m_autoShrink; }
    QCheckBox* allCapsSwitch() const { return m_allCaps; }
    QButtonGroup* verticalAlignment() const { return m_vertical; }
    bool showsEmptyState() const;

private:
    QWidget* makeEmptyState();
    QWidget* makeBoxPage();

    SlideEditorModel& m_model;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_box = nullptr;
    QList<SliderRow*> m_position;
    QLabel* m_notice = nullptr;
    QPushButton* m_toTemplate = nullptr;
    QButtonGroup* m_vertical = nullptr;
    QCheckBox* m_autoShrink = nullptr;
    QCheckBox* m_allCaps = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    bool m_refreshing = false;
};

} // namespace vesperon
