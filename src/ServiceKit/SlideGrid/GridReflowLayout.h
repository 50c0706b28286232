#pragma once

#include <QHash>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <optional>

namespace vesperon {

// The pure geometry behind the preview of a slide drag through a grid drawn in
// group blocks: where cells, headers and blocks lie for a list of groups, which
// insertion point is under the pointer, what the groups become when the picked
// slides move there, and where they land in the new numbering. Slides are
// their indices at the start of the drag. The local space's origin is the top
// left of the first block. Any thread.
namespace GridReflowLayout {

struct Group {
    QString id;
    bool isNamed = false;
    QList<int> slides;

    bool operator==(const Group&) const = default;
};

struct Target {
    // The slides go before the first remaining slide whose index is at least `gap`.
    int gap = 0;
    QString joining;

    bool operator==(const Target&) const = default;
};

struct Metrics {
    int columns = 1;
    QSizeF cell;
    bool showsHeaders = false;
    QHash<QString, double> headerHeights;
    double defaultHeaderHeight = 0;

    bool operator==(const Metrics&) const = default;
};

struct Placed {
    QHash<int, QRectF> cells;
    QHash<QString, QRectF> headers;
    QHash<QString, QRectF> blocks;
    double height = 0;

    bool operator==(const Placed&) const = default;
};

Placed place(const QList<Group>& groups, const Metrics& metrics);
// Fills `into` (cleared first), so a caller on the pointer path can keep its storage.
void place(const QList<Group>& groups, const Metrics& metrics, Placed& into);

std::optional<Target> target(double x, double y, const QHash<int, QRectF>& cells, const QHash<QString, QRectF>& blocks,
                             const QList<Group>& groups, const QSet<int>& picked);

// The groups after moving `picked` to the insertion point; the input itself
// when nothing would move. Follows the live controller's placement rule.
QList<Group> apply(const QList<Group>& groups, const QList<int>& picked, int gap,
                   const std::optional<QString>& joining);

// The picked slides' positions in the numbering of `groups`, ascending.
QList<int> landingPositions(const QList<Group>& groups, const QList<int>& picked);

} // namespace GridReflowLayout

} // namespace vesperon
