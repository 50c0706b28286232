#pragma once

#include <SongKit/Model/TextElement.h>

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QSlider;

namespace vesperon {

class CommitNumberField;
class SlideEditorModel;

// One numeric setting of the inspector: a label, a slider over a range in
// steps of 1 / step, an optional number field and a unit. A slider drag from
// press to release, one key step of the slider, or one number committed in
// the field is one edit of the inspected box; during a drag the box changes
// with every movement and only the canvas is redrawn. Typed numbers are
// clamped to the range. Main thread only.
class SliderRow : public QWidget {
    Q_OBJECT

public:
    struct Setup {
        std::optional<QString> label;
        QString help;
        double low = 0;
        double high = 1;
        double step = 1;
        std::optional<int> fractionDigits;
        std::optional<QString> unit;
        std::function<void(TextElement&, double)> apply;
    };

    SliderRow(SlideEditorModel& model, Setup setup, QWidget* parent = nullptr);

    // The value shown, from the box as it is now; the slider rests within its range.
    void setValue(double value);

    QSlider* slider() const { return m_slider; }
    CommitNumberField* field() const { return m_field; }

private:
    void applyEdit(double value);

    SlideEditorModel& m_model;
    Setup m_setup;
    QSlider* m_slider = nullptr;
    CommitNumberField* m_field = nullptr;
    // Programmatic moves of the slider are not the operator's.
    bool m_settingValue = false;
};

} // namespace vesperon
