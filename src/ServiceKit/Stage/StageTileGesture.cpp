/*
 * Turns pointer positions into grid frames, with state kept across one drag. The first accepted
 * change fixes the kind and a reference, the grab offset in move() or the anchor cell in resize();
 * later positions are measured from that reference. While one kind is under way, calls of the
 * other return none until end() clears it.
 */
#include "StageTileGesture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesperon {

namespace {

bool hasArea(const QSizeF& cell)
{
    return cell.width() > 0 && cell.height() > 0 && std::isfinite(cell.width()) && std::isfinite(cell.height());
}

} // namespace

int StageTileGesture::nearest(double x)
{
    // NaN passes through a clamp unchanged, and converting it to int is undefined.
    if (std::isnan(x))
        return 0;
    const double rounded = std::round(x);
    // Clamped while still a double, since converting a value outside the int range is undefined.
    return int(std::clamp(rounded, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

std::optional<StageLayout::GridFrame> StageTileGesture::move(const StageLayout::GridFrame& frame, const QSizeF& cell,
                                                             const QPointF& start, const QPointF& location)
{
    // Without a cell's width or height no cell index can be worked out.
    if (m_kind == Kind::resizing || !hasArea(cell))
        return std::nullopt;
    if (!m_kind) {
        m_kind = Kind::moving;
        // With cells 100 wide, a tile in column 2 grabbed at x 250 has offset 50. A pointer at 390
        // then gives (390 - 50) / 100 = 3.4, so column 3.
        m_offset = start - QPointF(cell.width() * frame.column, cell.height() * frame.row);
    }
    const int column = nearest((location.x() - m_offset.x()) / cell.width());
    const int row = nearest((location.y() - m_offset.y()) / cell.height());
    return StageLayout::GridFrame{column, row, std::max(frame.width, 1), std::max(frame.height, 1)}.clamped();
}

std::optional<StageLayout::GridFrame> StageTileGesture::resize(const StageLayout::GridFrame& frame, const QSizeF& cell,
                                                               const QPointF& location)
{
    if (m_kind == Kind::moving || !hasArea(cell))
        return std::nullopt;
    if (!m_kind) {
        m_kind = Kind::resizing;
        m_anchorColumn = frame.column;
        m_anchorRow = frame.row;
    }
    // Cells from the anchor to the grid's edge, but at least 1, so the clamp's upper bound stays
    // at or above its lower one. In 64 bits, because subtracting a very negative anchor could
    // overflow int.
    const qint64 widthLimit = std::max<qint64>(1, qint64(StageLayout::columns) - m_anchorColumn);
    const qint64 heightLimit = std::max<qint64>(1, qint64(StageLayout::rows) - m_anchorRow);
    // With anchor column 2 and cells 100 wide, a pointer at x 460 gives (460 - 200) / 100 = 2.6,
    // so 3 cells if the limit allows.
    const qint64 width =
        std::clamp<qint64>(nearest((location.x() - cell.width() * m_anchorColumn) / cell.width()), 1, widthLimit);
    const qint64 height =
        std::clamp<qint64>(nearest((location.y() - cell.height() * m_anchorRow) / cell.height()), 1, heightLimit);
    return StageLayout::GridFrame{m_anchorColumn, m_anchorRow, int(width), int(height)}.clamped();
}

} // namespace vesperon
