/*
 * Paints a small symbol in two steps, both chosen by the beginning of the name: first a filled
 * outline in the given colour, then a white mark on top. The name and colour are kept as members,
 * and setSymbol() replaces them and asks for a repaint. Since only prefixes are compared, a name
 * still works with another ending.
 */
#include "StatusSymbol.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace vesperon {

StatusSymbol::StatusSymbol(QString name, QColor color, int sizePx, QWidget* parent)
    : QWidget(parent), m_name(std::move(name)), m_color(color), m_sizePx(sizePx)
{
    setFixedSize(sizePx, sizePx);
    setAttribute(Qt::WA_TranslucentBackground);
}

void StatusSymbol::setSymbol(const QString& name, const QColor& color)
{
    m_name = name;
    m_color = color;
    // Only schedules a paint, so several changes in a row can end in one. The size stays as
    // constructed.
    update();
}

QColor StatusSymbol::green()
{
    return QColor(48, 209, 88);
}

QColor StatusSymbol::red()
{
    return QColor(255, 69, 58);
}

QColor StatusSymbol::orange()
{
    return QColor(255, 159, 10);
}

void StatusSymbol::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of one pixel leaves room for smoothed edges: a size of 16 gives a box of 14 and a
    // radius of 7.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QPointF centre = box.center();
    const double r = box.width() / 2;

    // The shape in the symbol's colour, the mark cut out of it.
    QPainterPath shape;
    if (m_name.startsWith(QLatin1String("exclamationmark.triangle"))) {
        shape.moveTo(centre.x(), box.top() + r * 0.1);
        shape.lineTo(box.right(), box.bottom() - r * 0.1);
        shape.lineTo(box.left(), box.bottom() - r * 0.1);
        shape.closeSubpath();
    } else if (m_name.startsWith(QLatin1String("xmark.octagon"))) {
        for (int i = 0; i < 8; ++i) {
            // Starting half a step round, at 22.5 degrees, puts flat sides at the top, bottom,
            // left and right instead of corners.
            const double angle = qDegreesToRadians(22.5 + 45.0 * i);
            const QPointF corner(centre.x() + r * std::cos(angle), centre.y() + r * std::sin(angle));
            if (i == 0)
                shape.moveTo(corner);
            else
                shape.lineTo(corner);
        }
        shape.closeSubpath();
    } else {
        // Every other name gets a circle, an unknown one included.
        shape.addEllipse(box);
    }
    painter.fillPath(shape, m_color);

    // The lower bound keeps the mark readable when small: a radius of 7 gives a pen of 1.54, but a
    // radius of 5 would give 1.1 and gets 1.5.
    QPen mark(Qt::white, std::max(1.5, r * 0.22), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(mark);
    if (m_name.startsWith(QLatin1String("checkmark"))) {
        painter.drawPolyline(QPolygonF{{centre.x() - r * 0.45, centre.y()},
                                       {centre.x() - r * 0.1, centre.y() + r * 0.35},
                                       {centre.x() + r * 0.45, centre.y() - r * 0.35}});
    } else if (m_name.startsWith(QLatin1String("xmark"))) {
        const double d = r * 0.35;
        painter.drawLine(QPointF(centre.x() - d, centre.y() - d), QPointF(centre.x() + d, centre.y() + d));
        painter.drawLine(QPointF(centre.x() + d, centre.y() - d), QPointF(centre.x() - d, centre.y() + d));
    } else {
        // Also the mark for unknown names. The y axis points down, so the stroke ends above the
        // dot, which the round cap makes as wide as the pen.
        painter.drawLine(QPointF(centre.x(), centre.y() - r * 0.3), QPointF(centre.x(), centre.y() + r * 0.2));
        painter.drawPoint(QPointF(centre.x(), centre.y() + r * 0.55));
    }
}

} // namespace vesperon

#include "moc_StatusSymbol.cpp"
