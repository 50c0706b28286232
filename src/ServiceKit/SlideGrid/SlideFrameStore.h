#pragma once

#include "SlideKey.h"

#include <QHash>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace vesperon {

// Where each visible slide cell is, in the grid's coordinate space, as the
// cells last reported it; replaced as a whole on every report. Not observable:
// writing it on every layout pass redraws nothing. Look-ups are single finds
// or linear scans over a few hundred cells. Main thread only.
class SlideFrameStore {
public:
    using Frames = QHash<SlideKey, QRectF>;

    Frames frames;

    // Merges the frames of several cells: a later report of a key wins.
    static void merge(Frames& into, const Frames& later);

    std::optional<QRectF> frame(const SlideKey& key) const;
    // The frames of one song's cells (an absent song matches only keys
    // without a song), keyed by slide index.
    QHash<int, QRectF> cells(std::optional<int> song) const;
    // The cell whose frame holds the point by the grid's edge rule; none in
    // the gaps between cells.
    std::optional<SlideKey> key(const QPointF& point) const;
};

// Where each group block is, by group id, in the same space; replaced as a
// whole. Main thread only.
struct GroupFrameStore {
    QHash<QString, QRectF> frames;
};

} // namespace vesperon
