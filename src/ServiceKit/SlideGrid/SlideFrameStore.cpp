/*
 * Answers where a cell is, and which cell is at a point, by reading one hash of cell frames.
 */
#include "SlideFrameStore.h"

#include "GridGeometry.h"

namespace vesperon {

void SlideFrameStore::merge(Frames& into, const Frames& later)
{
    // Inserting under a key that is already there overwrites its value, so the later report wins.
    for (auto it = later.cbegin(); it != later.cend(); ++it)
        into.insert(it.key(), it.value());
}

std::optional<QRectF> SlideFrameStore::frame(const SlideKey& key) const
{
    const auto it = frames.constFind(key);
    if (it == frames.cend())
        return std::nullopt;
    return *it;
}

QHash<int, QRectF> SlideFrameStore::cells(std::optional<int> song) const
{
    QHash<int, QRectF> result;
    for (auto it = frames.cbegin(); it != frames.cend(); ++it) {
        if (it.key().song == song)
            result.insert(it.key().slide, it.value());
    }
    return result;
}

std::optional<SlideKey> SlideFrameStore::key(const QPointF& point) const
{
    // The hash has no fixed order, so were two frames to share a point, either could be returned.
    for (auto it = frames.cbegin(); it != frames.cend(); ++it) {
        if (GridGeometry::contains(it.value(), point))
            return it.key();
    }
    return std::nullopt;
}

} // namespace vesperon
