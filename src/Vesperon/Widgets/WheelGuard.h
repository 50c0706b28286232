#pragma once

#include <QObject>

class QWheelEvent;
class QWidget;

namespace vesperon {

// Keeps the mouse wheel from changing settings by accident: a number or
// choice field (spin box, combo box, slider) takes the wheel only while it
// has the focus. Over any other such field the wheel scrolls the column or
// list the field sits in, as if the field were not there, and changes
// nothing. The fields are also kept from taking the focus by a wheel turn
// alone, so that scrolling past one never arms it. Installed once on the
// application, it covers every window: the card column, the slide editor's
// inspector and the settings window alike. Main thread.
class WheelGuard : public QObject {
    Q_OBJECT

public:
    // Makes the guard as a child of the control window and installs it on the application.
    static WheelGuard* install(QWidget& controlWindow);

    // The number or choice field this widget is, or is a part of (a spin
    // box's text); none for any other widget.
    static QWidget* valueField(QWidget* widget);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WheelGuard(QObject* parent);
    // Hands the turn to the scroll area around the field; true when one took it.
    static bool scrollAround(QWidget& field, const QWheelEvent& wheel);
};

} // namespace vesperon
