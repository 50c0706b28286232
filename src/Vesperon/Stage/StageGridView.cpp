/*
 * Draws a centred 3:2 cell grid and keeps one child tile for each widget id of the layout it was
 * last given. showLayout stores the layout, drops tiles whose ids are gone, creates the new ones
 * and then has placeTiles position them all, as a resize does too. Tile gestures travel outwards
 * through callbacks with the widget's id added; this view never changes the layout itself and
 * waits for the next showLayout to display a result.
 */
#include "StageGridView.h"

#include "WidgetTile.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vesperon {

StageGridView::StageGridView(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(220);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The tiles lie on a canvas of the grid's own size, so that their
    // coordinates start at the grid's top-left corner.
    m_canvas = new QWidget(this);
    m_canvas->setAttribute(Qt::WA_NoSystemBackground);
}

QRectF StageGridView::gridRect() const
{
    // The narrower side decides: a view of 900×400 gives a 600×400 grid with its left edge at 150,
    // and one of 300×400 gives a 300×200 grid with its top edge at 100.
    const double width = std::min<double>(this->width(), 1.5 * height());
    const double height = width / 1.5;
    return QRectF((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

QSizeF StageGridView::cellSize() const
{
    const QRectF grid = gridRect();
    return QSizeF(grid.width() / StageLayout::columns, grid.height() / StageLayout::rows);
}

QList<WidgetTile*> StageGridView::tiles() const
{
    // Walks the layout rather than the hash, whose order is arbitrary, so the tiles come in
    // stacking order, lowest first.
    QList<WidgetTile*> ordered;
    for (const StageLayout::Widget& widget : m_layout.widgets)
        if (WidgetTile* t = m_tiles.value(widget.id))
            ordered.append(t);
    return ordered;
}

void StageGridView::showLayout(const StageLayout& layout, const std::optional<QUuid>& selectedWidget)
{
    m_layout = layout;
    m_selected = selectedWidget;
    QSet<QUuid> present;
    for (const StageLayout::Widget& widget : layout.widgets)
        present.insert(widget.id);
    // erase returns the iterator to the following entry, so only the branch that keeps a tile
    // advances it.
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        // A tile may be gone while its own gesture is on the stack.
        it.value()->hide();
        // Deferred deletion lets the tile's running event handler return first; hiding it takes it
        // off the screen at once.
        it.value()->deleteLater();
        it = m_tiles.erase(it);
    }
    for (const StageLayout::Widget& widget : layout.widgets) {
        if (m_tiles.contains(widget.id))
            continue;
        auto* tile = new WidgetTile(m_canvas);
        // The callbacks outlive this loop, so they hold a copy of the id. A tile that survives
        // later calls keeps them, and they look up the view's own callback when fired, which may
        // therefore be set or replaced at any time.
        const QUuid id = widget.id;
        tile->onSelect = [this, id] {
            if (onSelect)
                onSelect(id);
        };
        tile->onChange = [this, id](const StageLayout::GridFrame& frame) {
            if (onChange)
                onChange(id, frame);
        };
        tile->onCommit = [this] {
            if (onCommit)
                onCommit();
        };
        m_tiles.insert(id, tile);
    }
    placeTiles();
}

void StageGridView::placeTiles()
{
    const QRectF grid = gridRect();
    m_canvas->setGeometry(grid.toAlignedRect());
    const QSizeF cell = cellSize();
    // Overlap depends on the whole layout, so it is worked out once here and each tile is told
    // only its own result.
    const QSet<QUuid> overlapping = m_layout.overlapping();
    for (const StageLayout::Widget& widget : m_layout.widgets) {
        WidgetTile* tile = m_tiles.value(widget.id);
        if (!tile)
            continue;
        tile->showWidget(widget, m_selected == widget.id, overlapping.contains(widget.id), cell);
        // Later widgets lie over earlier ones.
        tile->raise();
    }
    update();
}

void StageGridView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF grid = gridRect();
    QPainterPath shape;
    shape.addRoundedRect(grid, 6, 6);
    // The clip rounds the corners of the black fill and also bounds the cell lines.
    painter.setClipPath(shape);
    painter.fillRect(grid, Qt::black);
    const QSizeF cell = cellSize();
    painter.setPen(QPen(QColor(255, 255, 255, 31), 1));
    // Only inner lines are drawn, so 12 columns take 11 lines; the outer edge is left to the fill.
    for (int i = 1; i < StageLayout::columns; ++i)
        painter.drawLine(QPointF(grid.left() + cell.width() * i, grid.top()),
                         QPointF(grid.left() + cell.width() * i, grid.bottom()));
    for (int j = 1; j < StageLayout::rows; ++j)
        painter.drawLine(QPointF(grid.left(), grid.top() + cell.height() * j),
                         QPointF(grid.right(), grid.top() + cell.height() * j));
}

void StageGridView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeTiles();
}

// The canvas covers the grid but does not handle presses, so Qt passes them up to this widget.
// Presses in the margins around the 3:2 rectangle are accepted without being reported.
void StageGridView::mousePressEvent(QMouseEvent* event)
{
    // Presses on tiles go to the tiles; what reaches the grid is outside them.
    if (gridRect().contains(event->position()) && onTapOutside)
        onTapOutside();
    event->accept();
}

} // namespace vesperon

#include "moc_StageGridView.cpp"
