/*
 * Shows one stage widget as a translucent box with a title and a resize knob, and turns
 * left-button drags on it into grid frames. A press notes the part hit and the starting point,
 * moves past a small threshold ask the gesture for a new frame and report it, and the release ends
 * the gesture and commits. The tile does not move itself: its place changes only when its owner
 * answers with showWidget.
 */
#include "WidgetTile.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

#include <cmath>

namespace vesperon {

WidgetTile::WidgetTile(QWidget* grid) : QWidget(grid)
{
    // Nothing is filled in behind the box, so the grid lines and the tiles below show through it.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
}

void WidgetTile::showWidget(const StageLayout::Widget& widget, bool isSelected, bool isOverlapping, const QSizeF& cell)
{
    m_widget = widget;
    m_isSelected = isSelected;
    m_isOverlapping = isOverlapping;
    m_cell = cell;
    place();
    update();
    // A child created after its parent became visible stays hidden until it is shown explicitly.
    QWidget::show();
}

void WidgetTile::place()
{
    const StageLayout::GridFrame& f = m_widget.frame;
    // With cells of 27.5 pixels, a frame at column 1 and one cell wide spans 27.5 to 55.
    // toAlignedRect rounds outwards, so the tile covers 27 to 55 and is 28 pixels wide.
    const QRectF r(m_cell.width() * f.column, m_cell.height() * f.row, m_cell.width() * f.width,
                   m_cell.height() * f.height);
    setGeometry(r.toAlignedRect().intersected(QRect(-100000, -100000, 200000, 200000)));
}

QPointF WidgetTile::gridPoint(const QPointF& global) const
{
    // The tile moves under the pointer during a drag: only the grid stands still.
    return parentWidget() ? parentWidget()->mapFromGlobal(global) : global;
}

void WidgetTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    const QRectF body = QRectF(rect());

    QColor fill = accent;
    fill.setAlphaF(m_isSelected ? 0.34f : 0.2f);
    QColor border = QColor(255, 255, 255, 77);
    double borderWidth = 1;
    // Overlap wins over selection for the border; a tile that is both still shows its selection in
    // the stronger fill.
    if (m_isOverlapping) {
        border = Qt::red;
        borderWidth = 2;
    } else if (m_isSelected) {
        border = accent;
        borderWidth = 2;
    }
    // The border lies inside the body's edge.
    const QRectF inside = body.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    painter.setPen(QPen(border, borderWidth));
    painter.setBrush(fill);
    painter.drawRoundedRect(inside, 5, 5);

    // The title, shrinking to no less than 0.6 of its size, on at most two lines.
    const QString title = StageLayoutKinds::label(m_widget.kind());
    const QRectF textBox = body.adjusted(4, 4, -4, -4);
    QFont font = this->font();
    font.setWeight(QFont::Medium);
    // pointSizeF is -1 for a font sized in pixels, which then gets a base of 10. A 12 pt font
    // gives 10.8.
    const double base = std::max(1.0, font.pointSizeF() > 0 ? font.pointSizeF() * 0.9 : 10.0);
    QTextOption option(Qt::AlignCenter);
    option.setWrapMode(QTextOption::WordWrap);
    // Tries up to five sizes, from 1.0 down to about 0.6. If none fits, the font keeps the last
    // one, so a base of 10.8 ends near 6.5 pt.
    for (double scale = 1.0; scale >= 0.6; scale -= 0.1) {
        font.setPointSizeF(base * scale);
        const QFontMetricsF metrics(font);
        const QRectF needed = metrics.boundingRect(textBox, Qt::AlignCenter | Qt::TextWordWrap, title);
        // The extra 1 absorbs rounding in the measured height. The width is tested too because
        // word wrap cannot break a single long word.
        if (needed.height() <= std::min(textBox.height(), 2 * metrics.lineSpacing() + 1) &&
            needed.width() <= textBox.width())
            break;
    }
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(textBox, title, option);

    const QRectF handle(body.right() - handleSize, body.bottom() - handleSize, handleSize, handleSize);
    const QRectF knob(handle.center() - QPointF(6, 6), QSizeF(12, 12));
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_isSelected ? accent : QColor(255, 255, 255, 128));
    painter.drawRoundedRect(knob, 3, 3);
}

void WidgetTile::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPointF at = event->position();
    // The whole corner square of handleSize counts as the handle, not just the 12 pixel knob drawn
    // at its centre.
    const bool onHandle = at.x() >= width() - handleSize && at.y() >= height() - handleSize;
    m_pressed = onHandle ? Part::handle : Part::body;
    m_pressAt = gridPoint(event->globalPosition());
    m_moved = false;
    event->accept();
}

void WidgetTile::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    const QPointF location = gridPoint(event->globalPosition());
    // The threshold is passed once per press: after that even a return to the starting point
    // counts as dragging.
    if (!m_moved) {
        const QPointF delta = location - m_pressAt;
        if (std::hypot(delta.x(), delta.y()) < dragDistance)
            return;
        m_moved = true;
    }
    // The frame passed in may already stem from an earlier step of this drag, since onChange can
    // lead back to showWidget. A move also needs the press point; a resize follows the pointer's
    // location alone.
    const std::optional<StageLayout::GridFrame> frame =
        *m_pressed == Part::handle ? m_gesture.resize(m_widget.frame, m_cell, location)
                                   : m_gesture.move(m_widget.frame, m_cell, m_pressAt, location);
    if (!frame)
        return;
    // Dragging an unselected tile selects it too. The frame is a local copy, so it survives if
    // this callback replaces m_widget.
    if (onSelect)
        onSelect();
    if (onChange)
        onChange(*frame);
}

void WidgetTile::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    m_pressed.reset();
    event->accept();
    // A press that never passed the threshold is a click: it selects and commits nothing.
    if (!m_moved) {
        if (onSelect)
            onSelect();
        return;
    }
    // Asked before end() closes the gesture. A drag that never made the gesture active ends
    // without a commit.
    const bool changed = m_gesture.isActive();
    m_gesture.end();
    if (changed && onCommit)
        onCommit();
}

} // namespace vesperon

#include "moc_WidgetTile.cpp"
