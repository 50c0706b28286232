/*
 * Builds a row of controls from a Setup and turns their movements into edits of the inspected text
 * element through the model. The slider works in whole positions, each the value times step. A
 * handle drag runs as beginSliderDrag, any number of sliderMoved calls, then endSliderDrag, while
 * key steps, groove clicks and typed numbers go through applyEdit. setValue brings a value back
 * into the controls without starting an edit.
 */
#include "SliderRow.h"

#include <ServiceKit/Editor/InspectorBox.h>
#include <ServiceKit/Editor/SlideEditorModel.h>
#include <Vesperon/Widgets/CommitNumberField.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace vesperon {

SliderRow::SliderRow(SlideEditorModel& model, Setup setup, QWidget* parent)
    : QWidget(parent), m_model(model), m_setup(std::move(setup))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (m_setup.label) {
        auto* label = new QLabel(*m_setup.label, this);
        label->setFixedWidth(40);
        label->setToolTip(m_setup.help);
        layout->addWidget(label);
    }
    m_slider = new QSlider(Qt::Horizontal, this);
    // QSlider holds only integers, so the range is scaled by step: with low 0, high 1 and step 100
    // the positions run from 0 to 100, and position 25 is divided back to 0.25.
    m_slider->setRange(int(std::lround(m_setup.low * m_setup.step)), int(std::lround(m_setup.high * m_setup.step)));
    m_slider->setToolTip(m_setup.help);
    m_slider->setMinimumWidth(40);
    layout->addWidget(m_slider, 1);
    if (m_setup.fractionDigits) {
        m_field = new CommitNumberField(
            0, *m_setup.fractionDigits,
            [this](double typed) { applyEdit(std::clamp(typed, m_setup.low, m_setup.high)); }, this);
        m_field->setFixedWidth(56);
        layout->addWidget(m_field);
    }
    if (m_setup.unit) {
        auto* unit = new QLabel(*m_setup.unit, this);
        unit->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(unit);
    }

    connect(m_slider, &QSlider::sliderPressed, this, [this] { m_model.beginSliderDrag(); });
    connect(m_slider, &QSlider::sliderReleased, this, [this] { m_model.endSliderDrag(); });
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        // setValue moves the slider as well, which emits valueChanged; without this return,
        // showing a value would write it back as an edit.
        if (m_settingValue)
            return;
        const double value = InspectorBox::steppedValue(position / m_setup.step, m_setup.step);
        if (m_slider->isSliderDown()) {
            m_model.sliderMoved([this, value](TextElement& element) { m_setup.apply(element, value); });
            return;
        }
        // A key step or a click on the groove: one edit of its own.
        applyEdit(value);
    });
}

void SliderRow::applyEdit(double value)
{
    m_model.inspectorEdit([this, value](TextElement& element) { m_setup.apply(element, value); });
}

void SliderRow::setValue(double value)
{
    m_settingValue = true;
    // While the handle is held, the drag owns its position; a value arriving then reaches only the
    // number field.
    if (!m_slider->isSliderDown())
        m_slider->setValue(int(std::lround(std::clamp(value, m_setup.low, m_setup.high) * m_setup.step)));
    m_settingValue = false;
    if (m_field)
        m_field->setValue(value);
}

} // namespace vesperon

#include "moc_SliderRow.cpp"
