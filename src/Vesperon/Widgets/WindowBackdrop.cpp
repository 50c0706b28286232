#include "WindowBackdrop.h"

#include "AppPalette.h"

#include <QPainter>

namespace vesperon {

WindowBackdrop::WindowBackdrop(QWidget* parent) : QWidget(parent) {}

void WindowBackdrop::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QBrush(AppPalette::windowGradient()));
}

} // namespace vesperon

#include "moc_WindowBackdrop.cpp"
