#pragma once

#include <QPointF>
#include <QRectF>

#include <map>
#include <optional>
#include <set>

namespace vesperon {

// The frames of the rows of a list that the operator reorders by drag and
// drop, all in the list's own coordinates (y growing downward), and the three
// answers a drag needs: the row under a point, the gap a drop lands in, and
// where a row ends up after a move. Held by the list as view state and
// replaced whenever its rows report new frames; writing it redraws nothing.
// Main thread only.
class RowFrames {
public:
    // Row index to frame, scanned in row order.
    using Table = std::map<int, QRectF>;

    Table frames;

    // Combines the frames reported by several rows: a later report of the
    // same row replaces the earlier one.
    static void merge(Table& into, const Table& later);

    std::optional<QRectF> frame(int row) const;
    // The row whose frame holds the point (minimum edges inside, maximum edges
    // outside), else the row whose vertical centre is nearest to the point's
    // y, the lower index winning a tie; none when there are no frames.
    std::optional<int> row(QPointF point) const;
    // Gap g is the place before row g: the row's index on its upper half,
    // one more on its lower half or exactly on its centre.
    std::optional<int> gap(QPointF point) const;
    // The index row i has once the rows in `moving` are taken out and put
    // back together, in their order, at gap g.
    static int indexAfterMove(int i, const std::set<int>& moving, int g);
};

} // namespace vesperon
