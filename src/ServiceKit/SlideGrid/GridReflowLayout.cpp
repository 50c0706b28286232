/*
 * Computes slide-grid geometry and simulates a move on plain values, holding no state between
 * calls. Laying out the groups yields cell and block rectangles; hit testing turns a pointer
 * position over those rectangles into a gap and a group id. Applying that gap rearranges the
 * groups, and the result can be laid out again or scanned for the picked slides' new positions. A
 * gap is compared with slide indices, not with positions in the current layout, so it keeps its
 * meaning once groups are out of numeric order.
 */
#include "GridReflowLayout.h"

#include <LiveKit/SlideGrid/SlidePlacement.h>

#include <algorithm>
#include <limits>

namespace vesperon::GridReflowLayout {

namespace {

constexpr double margin = 10;
constexpr double rowSpace = 14;
constexpr double groupSpace = 14;
constexpr double headerGroupSpace = 8;
constexpr double headerInset = 8;
constexpr double belowHeader = 16;
constexpr double cellSpace = 14;

} // namespace

Placed place(const QList<Group>& groups, const Metrics& metrics)
{
    Placed placed;
    place(groups, metrics, placed);
    return placed;
}

// Walks the groups downwards with `y` as a running edge: the top of the current row inside the
// loop, the bottom of the last row after it. Two columns of 100 by 50 cells without headers give a
// block width of 2 * 100 + 14 + 2 * 10 = 234; three slides put rows at y = 14 and 78, so the
// height is 128.
void place(const QList<Group>& groups, const Metrics& metrics, Placed& into)
{
    into.cells.clear();
    into.headers.clear();
    into.blocks.clear();
    into.height = 0;
    if (groups.isEmpty())
        return;
    // At least one column, because the count divides the slide index below.
    const int c = std::max(metrics.columns, 1);
    const double w = metrics.cell.width();
    const double h = metrics.cell.height();
    const double blockWidth = c * w + (c - 1) * cellSpace + 2 * margin;
    double y = 0;
    double previous = 0;
    for (qsizetype k = 0; k < groups.size(); ++k) {
        const Group& group = groups.at(k);
        double top = 0;
        if (metrics.showsHeaders) {
            top = k == 0 ? 0 : previous + groupSpace + headerGroupSpace;
            const double hh = metrics.headerHeights.value(group.id, metrics.defaultHeaderHeight);
            into.headers.insert(group.id, QRectF(margin, top + headerInset, blockWidth - 2 * margin, hh));
            y = top + hh + belowHeader;
        } else {
            y = k == 0 ? 0 : previous + groupSpace;
        }
        // An empty group gets a block only with headers, reaching from its top to just under the
        // header. Without headers it has no rectangle, so the block search in `target` passes over
        // it, though it still moves later groups down by `groupSpace`.
        if (group.slides.isEmpty()) {
            if (metrics.showsHeaders)
                into.blocks.insert(group.id, QRectF(0, top, blockWidth, y - top));
            previous = y;
            continue;
        }
        for (qsizetype i = 0; i < group.slides.size(); ++i) {
            const qsizetype column = i % c;
            if (column == 0) {
                if (i > 0)
                    y += h;
                y += rowSpace;
                // Without a header the block starts at its first row, below the spacing just
                // added.
                if (i == 0 && !metrics.showsHeaders)
                    top = y;
            }
            into.cells.insert(group.slides.at(i), QRectF(margin + column * (w + cellSpace), y, w, h));
        }
        y += h;
        // The block reaches `margin` below the last row, but `previous` and the total height stop
        // at the row itself.
        into.blocks.insert(group.id, QRectF(0, top, blockWidth, y + margin - top));
        previous = y;
    }
    into.height = y;
}

// Looks for a cell near the pointer first, then falls back to the block at that height, which
// covers headers and space away from the rows. Picked slides are ignored throughout, so the answer
// always refers to slides that stay.
std::optional<Target> target(double x, double y, const QHash<int, QRectF>& cells, const QHash<QString, QRectF>& blocks,
                             const QList<Group>& groups, const QSet<int>& picked)
{
    // Half of `rowSpace`, so the bands of neighbouring rows meet in the middle of the space
    // between them.
    constexpr double band = 7;
    std::optional<int> nearest;
    QRectF nearestFrame;
    double nearestDistance = std::numeric_limits<double>::infinity();
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        if (picked.contains(it.key()))
            continue;
        const QRectF& f = it.value();
        if (y < f.top() - band || y > f.bottom() + band)
            continue;
        const double d = x < f.left() ? f.left() - x : (x > f.right() ? x - f.right() : 0);
        // Equal distances go to the lower index, since the iteration order of a QHash is
        // unspecified and the result would otherwise vary.
        if (d < nearestDistance || (d == nearestDistance && it.key() < *nearest)) {
            nearest = it.key();
            nearestFrame = f;
            nearestDistance = d;
        }
    }
    if (nearest) {
        for (const Group& group : groups) {
            // The right half of a cell, its centre included, means after it: over slide 4 the gap
            // is 4 on the left and 5 on the right.
            if (group.slides.contains(*nearest))
                return Target{x >= nearestFrame.center().x() ? *nearest + 1 : *nearest, group.id};
        }
    }
    for (const Group& group : groups) {
        const auto block = blocks.constFind(group.id);
        if (block == blocks.cend() || y < block->top() || y > block->bottom())
            continue;
        std::optional<int> first;
        std::optional<int> last;
        for (const int slide : group.slides) {
            if (picked.contains(slide))
                continue;
            if (!first)
                first = slide;
            last = slide;
        }
        const auto firstCell = first ? cells.constFind(*first) : cells.cend();
        int gap = 0;
        if (first && firstCell != cells.cend()) {
            // From the first remaining cell's top downwards the gap follows the last remaining
            // slide; above it, over the header for instance, it precedes the first.
            gap = y >= firstCell->top() ? *last + 1 : *first;
        } else {
            // With no remaining slide to refer to, the gap is the total slide count, which lies
            // past every index when they run from 0. The group id then says where the slides go.
            for (const Group& each : groups)
                gap += int(each.slides.size());
        }
        return Target{gap, group.id};
    }
    return std::nullopt;
}

QList<Group> apply(const QList<Group>& groups, const QList<int>& picked, int gap, const std::optional<QString>& joining)
{
    if (groups.isEmpty())
        return groups;
    QList<QList<int>> layout;
    layout.reserve(groups.size());
    QSet<int> present;
    for (const Group& group : groups) {
        layout.append(group.slides);
        for (const int slide : group.slides)
            present.insert(slide);
    }
    QList<int> moving;
    for (const int slide : picked) {
        // Drops unknown and repeated slides, so each one moves at most once.
        if (present.contains(slide) && !moving.contains(slide))
            moving.append(slide);
    }
    if (moving.isEmpty())
        return groups;
    std::sort(moving.begin(), moving.end());

    // The anchor is the first staying slide in layout order, not the smallest index, that is at or
    // past the gap. It stays empty when the gap lies behind all of them.
    std::optional<int> anchor;
    for (const QList<int>& slides : std::as_const(layout)) {
        for (const int slide : slides) {
            if (slide >= gap && !moving.contains(slide)) {
                anchor = slide;
                break;
            }
        }
        if (anchor)
            break;
    }
    std::optional<qsizetype> joiningIndex;
    if (joining) {
        for (qsizetype g = 0; g < groups.size(); ++g) {
            if (groups.at(g).id == *joining) {
                joiningIndex = g;
                break;
            }
        }
    }
    const SlidePlacement::Placement placement = SlidePlacement::place(layout, moving, gap, joiningIndex, anchor);
    if (placement.groups == layout)
        return groups;

    QList<Group> result;
    result.reserve(groups.size());
    QList<bool> named;
    named.reserve(groups.size());
    for (qsizetype g = 0; g < groups.size(); ++g) {
        // Ids and names are matched by position, so the placement must keep the number and order
        // of the groups; emptied ones are removed only afterwards.
        result.append(Group{groups.at(g).id, groups.at(g).isNamed, placement.groups.at(g)});
        named.append(groups.at(g).isNamed);
    }
    const QList<qsizetype> gone = SlidePlacement::dropped(placement.groups, named, placement.destination);
    // Removes from the back so that the remaining indexes stay valid, which relies on `gone` being
    // ascending.
    for (auto it = gone.crbegin(); it != gone.crend(); ++it)
        result.removeAt(*it);
    return result;
}

// Counts through all groups in layout order: for groups {0, 3} and {1, 2} with 1 and 3 picked, the
// result is 1 and 2.
QList<int> landingPositions(const QList<Group>& groups, const QList<int>& picked)
{
    QList<int> positions;
    int position = 0;
    for (const Group& group : groups) {
        for (const int slide : group.slides) {
            if (picked.contains(slide))
                positions.append(position);
            ++position;
        }
    }
    return positions;
}

} // namespace vesperon::GridReflowLayout
