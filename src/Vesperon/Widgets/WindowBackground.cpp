#include "WindowBackground.h"

#include "AppPalette.h"

#include <QEvent>
#include <QPalette>

namespace vesperon {

WindowBackground::WindowBackground(QWidget* parent) : QWidget(parent)
{
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (parent)
        apply(window());
}

bool WindowBackground::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange && parentWidget())
        apply(window());
    return QWidget::event(event);
}

void WindowBackground::apply(QWidget* window)
{
    if (!window)
        return;
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, AppPalette::windowColor());
    palette.setColor(QPalette::WindowText, QColor(235, 235, 240));
    palette.setColor(QPalette::Base, QColor(30, 30, 34));
    palette.setColor(QPalette::AlternateBase, QColor(36, 36, 40));
    palette.setColor(QPalette::Text, QColor(235, 235, 240));
    palette.setColor(QPalette::Button, QColor(44, 44, 48));
    palette.setColor(QPalette::ButtonText, QColor(235, 235, 240));
    palette.setColor(QPalette::PlaceholderText, AppPalette::secondaryText());
    palette.setColor(QPalette::ToolTipBase, QColor(44, 44, 48));
    palette.setColor(QPalette::ToolTipText, QColor(235, 235, 240));
    palette.setColor(QPalette::Mid, AppPalette::hairline());
    AppPalette::dimDisabled(palette);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

} // namespace vesperon

#include "moc_WindowBackground.cpp"
