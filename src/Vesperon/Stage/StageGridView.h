#pragma once

#include <RenderKit/Stage/StageLayout.h>

#include <QHash>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

namespace vesperon {

class WidgetTile;

// The 12 × 8 grid of the stage layout editor: a black 3:2 rectangle centred
// in the space it has, with thin cell lines, and one WidgetTile per widget of
// the layout shown, later widgets over earlier ones. A tile keeps its place
// (and its gesture) while the layout under it changes. A tap on the grid
// outside the tiles is reported. Main thread.
class StageGridView : public QWidget {
    Q_OBJECT

public:
    explicit StageGridView(QWidget* parent = nullptr);

    void showLayout(const StageLayout& layout, const std::optional<QUuid>& selectedWidget);
    // The grid's rectangle in this view and the size of one cell.
    QRectF gridRect() const;
    QSizeF cellSize() const;
    WidgetTile* tile(const QUuid& widget) const { return m_tiles.value(widget); }
    QList<WidgetTile*> tiles() const;

    std::function<void(const QUuid& widget)> onSelect;
    std::function<void(const QUuid& widget, const StageLayout::GridFrame& frame)> onChange;
    std::function<void()> onCommit;
    std::function<void()> onTapOutside;

    QSize minimumSizeHint() const override { return QSize(330, 220); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void placeTiles();

    QWidget* m_canvas = nullptr;
    StageLayout m_layout;
    std::optional<QUuid> m_selected;
    QHash<QUuid, WidgetTile*> m_tiles;
};

} // namespace vesperon
