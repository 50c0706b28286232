#pragma once

#include <RenderKit/Stage/StageLayout.h>
#include <ServiceKit/Stage/StageTileGesture.h>

#include <QPointF>
#include <QWidget>

#include <functional>

namespace vesperon {

// One widget of a stage layout as a tile on the layout editor's grid: its
// kind's title on a rounded body, with a resize handle in the bottom-right
// corner. A press that moves less than 2 points is a tap and selects the
// tile; dragging the body moves the widget by whole cells, dragging the
// handle resizes it. The tile changes no layout: it reports every frame,
// is handed the widget again by the editor, and says when the gesture ends.
// Main thread.
class WidgetTile : public QWidget {
    Q_OBJECT

public:
    static constexpr double handleSize = 24;
    static constexpr double dragDistance = 2;

    explicit WidgetTile(QWidget* grid);

    const StageLayout::Widget& widget() const { return m_widget; }
    // The widget shown, whether it is selected and overlaps another, and the
    // size of one grid cell; the tile places itself on the grid.
    void showWidget(const StageLayout::Widget& widget, bool isSelected, bool isOverlapping, const QSizeF& cell);
    bool isSelected() const { return m_isSelected; }
    bool isOverlapping() const { return m_isOverlapping; }
    bool isDragging() const { return m_gesture.isActive(); }

    std::function<void()> onSelect;
    std::function<void(const StageLayout::GridFrame& frame)> onChange;
    std::function<void()> onCommit;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Part { body, handle };
    QPointF gridPoint(const QPointF& global) const;
    void place();

    StageLayout::Widget m_widget;
    bool m_isSelected = false;
    bool m_isOverlapping = false;
    QSizeF m_cell;
    StageTileGesture m_gesture;
    std::optional<Part> m_pressed;
    QPointF m_pressAt;
    bool m_moved = false;
};

} // namespace vesperon
