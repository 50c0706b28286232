#include "WheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace vesperon {

WheelGuard::WheelGuard(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("wheelGuard"));
}

WheelGuard* WheelGuard::install(QWidget& controlWindow)
{
    auto* guard = new WheelGuard(&controlWindow);
    QCoreApplication::instance()->installEventFilter(guard);
    return guard;
}

QWidget* WheelGuard::valueField(QWidget* widget)
{
    // Up to the widget's own window: a combo box's open list is a window of
    // its own and scrolls as a list does.
    for (QWidget* at = widget; at; at = at->isWindow() ? nullptr : at->parentWidget()) {
        // A scroll bar is how a column scrolls, never a setting.
        if (qobject_cast<QScrollBar*>(at))
            return nullptr;
        if (qobject_cast<QAbstractSpinBox*>(at) || qobject_cast<QComboBox*>(at) || qobject_cast<QAbstractSlider*>(at))
            return at;
        // Only the field's own parts count: a field inside a scrolled list is the list's business.
        if (qobject_cast<QAbstractScrollArea*>(at))
            return nullptr;
    }
    return nullptr;
}

bool WheelGuard::scrollAround(QWidget& field, const QWheelEvent& wheel)
{
    for (QWidget* at = field.parentWidget(); at; at = at->isWindow() ? nullptr : at->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(at);
        if (!area || !area->viewport())
            continue;
        QWidget* viewport = area->viewport();
        const QPointF inViewport = viewport->mapFromGlobal(wheel.globalPosition());
        QWheelEvent handedOn(inViewport, wheel.globalPosition(), wheel.pixelDelta(), wheel.angleDelta(),
                             wheel.buttons(), wheel.modifiers(), wheel.phase(), wheel.inverted(), wheel.source());
        QCoreApplication::sendEvent(viewport, &handedOn);
        return true;
    }
    return false;
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Polish) {
        // A field that took the focus from a wheel turn would take the next
        // turns too: it takes the focus from a click or Tab only.
        if (QWidget* widget = qobject_cast<QWidget*>(watched);
            widget && valueField(widget) == widget && (widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (type != QEvent::Wheel || !watched->isWidgetType())
        return false;
    QWidget* field = valueField(static_cast<QWidget*>(watched));
    if (!field || field->hasFocus())
        return false;
    scrollAround(*field, *static_cast<QWheelEvent*>(event));
    // Used up in every case: the field itself never sees the turn.
    return true;
}

} // namespace vesperon

#include "moc_WheelGuard.cpp"
