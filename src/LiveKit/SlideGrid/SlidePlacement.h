#pragma once

#include <QList>

#include <optional>

namespace vesperon {

// The one rule for where dragged slides land in a song's groups, shared by the
// live controller's move of the open song's slides and the grid's preview of
// that move, so the preview always shows what the drop will do. Slides are
// numbers unique within the groups; a slide counts as before the gap when its
// number is below it. Pure; any thread.
namespace SlidePlacement {

struct Placement {
    // Every group's slides with the moving ones taken out and put back, in
    // the given order, into the destination group.
    QList<QList<int>> groups;
    // The group that receives them, -1 when there are no groups.
    qsizetype destination = -1;
    // Their position among the destination's remaining slides.
    qsizetype at = 0;
};

// `moving` in the order they are to arrive; `joining` a group the caller
// names (ignored when out of range); `anchor` the first slide at or after the
// gap that does not move, whose group receives them otherwise; else the last
// group does.
Placement place(const QList<QList<int>>& groups, const QList<int>& moving, int gap, std::optional<qsizetype> joining,
                std::optional<int> anchor);

// The groups a move leaves behind to drop: emptied, unnamed and not the
// destination, and only when there are at least two groups; ascending.
QList<qsizetype> dropped(const QList<QList<int>>& groups, const QList<bool>& named, qsizetype destination);

} // namespace SlidePlacement

} // namespace vesperon
