/*
 * Paints a separator by filling its whole rectangle: the constructor fixes the thickness at 1 and
 * lets the layout stretch the other direction, so painting needs no orientation.
 */
#include "Hairline.h"

#include "AppPalette.h"

#include <QPainter>

namespace vesperon {

Hairline::Hairline(Orientation orientation, QWidget* parent) : QWidget(parent), m_orientation(orientation)
{
    if (isVertical()) {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    } else {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

void Hairline::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::hairline());
}

} // namespace vesperon

#include "moc_Hairline.cpp"
