#pragma once

#include <ServiceKit/Templates/TemplateForm.h>

#include <QHash>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace vesperon {

class CommitNumberField;
class TemplateEditorModel;

// The template editor's property form: the name, one switch per style
// property with its controls below it while it is on, capitals, shadow and
// outline. Every control writes into the editor's draft at once; the form
// keeps nothing of its own and follows the draft in refresh(). Main thread.
class TemplatePropertyForm : public QWidget {
    Q_OBJECT

public:
    explicit TemplatePropertyForm(TemplateEditorModel& model, QWidget* parent = nullptr);

    // Shows the draft's values without writing anything back.
    void refresh();

    QCheckBox* sectionSwitch(TemplateForm::Section section) const { return m_switches.value(section); }
    QWidget* sectionControls(TemplateForm::Section section) const { return m_controls.value(section); }

private:
    QWidget* addSection(TemplateForm::Section section, QWidget* controls);
    QWidget* boxRow(TemplateForm::BoxField field);

    TemplateEditorModel& m_model;
    QHash<TemplateForm::Section, QCheckBox*> m_switches;
    QHash<TemplateForm::Section, QWidget*> m_controls;
    QLineEdit* m_name;
    QPushButton* m_font;
    QSlider* m_sizeSlider;
    CommitNumberField* m_sizeField;
    QSlider* m_spacingSlider;
    CommitNumberField* m_spacingField;
    QPushButton* m_color;
    QComboBox* m_alignment;
    QComboBox* m_vertical;
    QHash<TemplateForm::BoxField, QSlider*> m_boxSliders;
    QHash<TemplateForm::BoxField, CommitNumberField*> m_boxFields;
    QLabel* m_boxNote;
    QSlider* m_shadowRadius;
    QSlider* m_shadowStrength;
    QSlider* m_strokeWidth;
};

} // namespace vesperon
