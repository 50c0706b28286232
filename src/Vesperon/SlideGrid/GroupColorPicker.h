#pragma once

#include <SongKit/Values/RVColor.h>

#include <QFrame>

#include <functional>

namespace vesperon {

// The group palette as a grid of swatches in a popup: each swatch names its
// colour in its tooltip, the one equal to `selected` in all four components
// wears the accent ring, and a click hands the colour to `onPick`. Shared by
// the grid's group headers and the group kinds' editor. Main thread only.
class GroupColorPicker : public QFrame {
    Q_OBJECT
public:
    static constexpr int swatchSize = 22;
    static constexpr int spacing = 8;
    static constexpr int margin = 12;

    GroupColorPicker(const RVColor& selected, int columns, QWidget* parent = nullptr);

    std::function<void(const RVColor&)> onPick;

    RVColor selected() const { return m_selected; }
    // The swatch rectangles in the picker's coordinates, in palette order.
    QList<QRect> swatchRects() const;
    // Shown as a popup below the anchor's bottom edge.
    void popUpBelow(QWidget* anchor);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    RVColor m_selected;
    int m_columns;
};

} // namespace vesperon
