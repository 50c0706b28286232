/*
 * Answers drag questions by scanning an index-ordered map of row frames. gap() builds on row(),
 * while indexAfterMove() is plain arithmetic on indexes and needs no frames.
 */
#include "RowFrames.h"

#include <cmath>
#include <iterator>

namespace vesperon {
namespace {

// Containment with the far edges outside, so that two touching rows never
// both hold a point on their shared edge.
bool holds(const QRectF& frame, QPointF point)
{
    // A frame with negative width or height is flipped first, else no point could pass the tests
    // below.
    const QRectF r = frame.normalized();
    return point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() && point.y() < r.bottom();
}

} // namespace

void RowFrames::merge(Table& into, const Table& later)
{
    for (const auto& [row, frame] : later)
        into[row] = frame;
}

std::optional<QRectF> RowFrames::frame(int row) const
{
    const auto found = frames.find(row);
    if (found == frames.end())
        return std::nullopt;
    return found->second;
}

std::optional<int> RowFrames::row(QPointF point) const
{
    if (frames.empty())
        return std::nullopt;
    for (const auto& [index, frame] : frames)
        if (holds(frame, point))
            return index;
    std::optional<int> best;
    double bestDistance = 0;
    for (const auto& [index, frame] : frames) {
        const double distance = std::abs(frame.center().y() - point.y());
        if (!best || distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<int> RowFrames::gap(QPointF point) const
{
    const std::optional<int> found = row(point);
    if (!found)
        return std::nullopt;
    // frames.at cannot throw here, since row() returns a key of the map.
    return point.y() < frames.at(*found).center().y() ? *found : *found + 1;
}

int RowFrames::indexAfterMove(int i, const std::set<int>& moving, int g)
{
    const auto below = [&](int limit) {
        return static_cast<int>(std::distance(moving.begin(), moving.lower_bound(limit)));
    };
    // Taking rows out shifts the gap by the moving rows above it. With rows 1 and 3 moving to gap
    // 4, start is 4 - 2 = 2, so row 1 lands at 2, row 3 at 3 and row 2 at 1.
    const int start = g - below(g);
    if (moving.count(i))
        return start + below(i);
    int j = i - below(i);
    if (j >= start)
        j += static_cast<int>(moving.size());
    return j;
}

} // namespace vesperon
