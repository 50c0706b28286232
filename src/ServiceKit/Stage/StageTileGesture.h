#pragma once

#include <RenderKit/Stage/StageLayout.h>

#include <QPointF>
#include <QSizeF>

#include <optional>

namespace vesperon {

// How a pointer drag on a widget tile of the stage layout editor becomes a
// grid frame: dragging the body moves the widget by whole cells, dragging the
// corner handle resizes it from its fixed top-left cell. The grab offset of a
// move and the anchor of a resize are taken at the gesture's first change and
// kept for the whole gesture, though the widget changes under the pointer.
// Locations are in the grid's coordinates (origin at its top-left corner).
// Plain value; main thread.
class StageTileGesture {
public:
    enum class Kind { moving, resizing };

    // The integer nearest to x, halves away from zero (0.5 → 1, −0.5 → −1);
    // saturated to the int range, so no location can overflow it.
    static int nearest(double x);

    // A change of the move gesture that started at `start` and is now at
    // `location`: the frame to report, or none when the change is ignored (a
    // resize is under way, or a cell has no width or height).
    std::optional<StageLayout::GridFrame> move(const StageLayout::GridFrame& frame, const QSizeF& cell,
                                               const QPointF& start, const QPointF& location);
    // A change of the resize gesture, now at `location`; none when ignored.
    std::optional<StageLayout::GridFrame> resize(const StageLayout::GridFrame& frame, const QSizeF& cell,
                                                 const QPointF& location);
    // The gesture ended: the next change starts a new one.
    void end() { m_kind.reset(); }

    std::optional<Kind> kind() const { return m_kind; }
    bool isActive() const { return m_kind.has_value(); }

private:
    std::optional<Kind> m_kind;
    QPointF m_offset;
    int m_anchorColumn = 0;
    int m_anchorRow = 0;
};

} // namespace vesperon
