/*
 * Lays the group palette out as a fixed grid in a popup that deletes itself on closing. Painting,
 * clicking and tooltips all take their geometry from swatchRects(), and the index of a rectangle
 * is also the index of its colour in GroupPalette::swatches(), so the two orders must stay the
 * same. The owner sets onPick and then calls popUpBelow().
 */
#include "GroupColorPicker.h"

#include <ServiceKit/SlideGrid/GroupStyle.h>
#include <SongKit/Model/GroupPalette.h>
#include <Vesperon/Widgets/ScreenPlacement.h>

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolTip>

#include <algorithm>

namespace vesperon {

GroupColorPicker::GroupColorPicker(const RVColor& selected, int columns, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_selected(selected), m_columns(std::max(1, columns))
{
    setObjectName(QStringLiteral("groupColorPicker"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    const int count = int(GroupPalette::swatches().size());
    // Division rounded up: 10 swatches in 7 columns give (10 + 6) / 7 = 2 rows. The size then has
    // one gap fewer than swatches each way, so 7 columns are 24 + 154 + 48 = 226 wide.
    const int rows = (count + m_columns - 1) / m_columns;
    setFixedSize(2 * margin + m_columns * swatchSize + (m_columns - 1) * spacing,
                 2 * margin + rows * swatchSize + (rows - 1) * spacing);
}

QList<QRect> GroupColorPicker::swatchRects() const
{
    QList<QRect> rects;
    const int count = int(GroupPalette::swatches().size());
    // The remainder is the column and the quotient the row: with 7 columns, index 9 is column 2 of
    // row 1, at x = 12 + 2 * 30 = 72 and y = 12 + 30 = 42.
    for (int i = 0; i < count; ++i)
        rects.append(QRect(margin + (i % m_columns) * (swatchSize + spacing),
                           margin + (i / m_columns) * (swatchSize + spacing), swatchSize, swatchSize));
    return rects;
}

void GroupColorPicker::popUpBelow(QWidget* anchor)
{
    const QRect around(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    move(ScreenPlacement::below(around, size(), anchor->window()->screen()->availableGeometry()).topLeft());
    show();
}

void GroupColorPicker::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<QRect> rects = swatchRects();
    const QList<GroupPalette::Swatch>& swatches = GroupPalette::swatches();
    for (qsizetype i = 0; i < rects.size(); ++i) {
        const RVColor colour = swatches.at(i).color;
        // Leaves 2 pixels free on each side for the accent ring, whose 2-pixel pen runs centred 1
        // pixel inside the full rectangle and so ends where the fill begins.
        const QRectF square = QRectF(rects.at(i)).adjusted(2, 2, -2, -2);
        QPainterPath path;
        path.addRoundedRect(square, 4, 4);
        painter.fillPath(path, colour.qColor());
        const GroupStyle::Colors style = GroupStyle::colors(colour, palette());
        // Very dark and very light swatches could melt into the popup's background, so these get a
        // thin outline.
        if (style.luminance < 0.08 || style.luminance > 0.75) {
            QColor border = palette().color(QPalette::Mid);
            border.setAlphaF(0.6f);
            painter.setPen(QPen(border, 1));
            painter.drawPath(path);
        }
        if (colour == m_selected) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
            painter.drawRoundedRect(QRectF(rects.at(i)).adjusted(1, 1, -1, -1), 6, 6);
        }
    }
}

void GroupColorPicker::mouseReleaseEvent(QMouseEvent* event)
{
    const QList<QRect> rects = swatchRects();
    for (qsizetype i = 0; i < rects.size(); ++i) {
        if (rects.at(i).contains(event->position().toPoint())) {
            const RVColor picked = GroupPalette::swatches().at(i).color;
            // The callback runs before close(), while the picker is still there. A release in a
            // gap between swatches picks nothing and leaves the popup open.
            if (onPick)
                onPick(picked);
            close();
            return;
        }
    }
    QFrame::mouseReleaseEvent(event);
}

bool GroupColorPicker::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QList<QRect> rects = swatchRects();
        for (qsizetype i = 0; i < rects.size(); ++i)
            if (rects.at(i).contains(help->pos())) {
                // Passing the swatch's rectangle makes Qt drop the tip once the mouse leaves that
                // swatch.
                QToolTip::showText(help->globalPos(), GroupPalette::swatches().at(i).name, this, rects.at(i));
                return true;
            }
        QToolTip::hideText();
        return true;
    }
    return QFrame::event(event);
}

} // namespace vesperon

#include "moc_GroupColorPicker.cpp"
