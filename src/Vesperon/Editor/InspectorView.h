#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QBoxLayout;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;

namespace vesperon {

class SlideEditorModel;
class SliderRow;
class TextElement;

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

    // The colour chooser of the colour wells (without opacity); none when cancelled.
    std::function<std::optional<QColor>(const QColor& initial)> pickColor;

    // The font menu of the inspected box as the font button pops it up.
    void fillFontMenu(QMenu& menu);

    // For tests: the four position rows (X, Y, 폭, 높이).
    const QList<SliderRow*>& positionRows() const { return m_position; }
    QLabel* templateNotice() const { return m_notice; }
    QPushButton* templatePositionButton() const { return m_toTemplate; }
    QPlainTextEdit* notesEditor() const { return m_notes; }
    QCheckBox* autoShrinkSwitch() const { return m_autoShrink; }
    QCheckBox* allCapsSwitch() const { return m_allCaps; }
    QButtonGroup* verticalAlignment() const { return m_vertical; }
    bool showsEmptyState() const;
    // Size, line spacing, letter spacing; shadow blur and strength; outline width.
    const QList<SliderRow*>& textRows() const { return m_textRows; }
    const QList<SliderRow*>& shadowRows() const { return m_shadowRows; }
    SliderRow* strokeRow() const { return m_strokeRow; }
    QPushButton* fontButton() const { return m_fontButton; }
    QLabel* missingFontWarning() const { return m_missingFont; }
    QLabel* textTemplateNotice() const { return m_textNotice; }
    QCheckBox* shadowSwitch() const { return m_shadow; }
    QCheckBox* strokeSwitch() const { return m_stroke; }
    QPushButton* textColorWell() const { return m_textColor; }
    QPushButton* strokeColorWell() const { return m_strokeColor; }
    QButtonGroup* alignment() const { return m_alignment; }
    QLabel* contentPreview() const { return m_content; }

private:
    QWidget* makeEmptyState();
    QWidget* makeBoxPage();
    void makeTextSection(QWidget* page, QBoxLayout* into);
    void makeShadowAndStroke(QWidget* page, QBoxLayout* into);
    void refreshTextStyle(const TextElement& element);
    std::optional<QColor> chooseColor(const QColor& initial);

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
    QList<SliderRow*> m_textRows;
    QList<SliderRow*> m_shadowRows;
    SliderRow* m_strokeRow = nullptr;
    QWidget* m_strokeLine = nullptr;
    QPushButton* m_fontButton = nullptr;
    QLabel* m_missingFont = nullptr;
    QLabel* m_textNotice = nullptr;
    QCheckBox* m_shadow = nullptr;
    QCheckBox* m_stroke = nullptr;
    QPushButton* m_textColor = nullptr;
    QPushButton* m_strokeColor = nullptr;
    QButtonGroup* m_alignment = nullptr;
    QLabel* m_content = nullptr;
    bool m_refreshing = false;
};

} // namespace vesperon
