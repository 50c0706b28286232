#pragma once

#include <QPointF>
#include <QtGlobal>

#include <optional>

namespace vesperon {

// Counts presses into single and double clicks the way the desktop does: a
// press within the double-click interval and distance of the previous one
// raises the count. A third press starts again at 1, so that a triple click
// is a double click followed by a single press. Plain value, main thread.
class ClickCounter {
public:
    ClickCounter(int intervalMs, int distance) : m_intervalMs(intervalMs), m_distance(distance) {}

    // The count of a press at `point` at `timestampMs` (a monotonic clock).
    int press(const QPointF& point, quint64 timestampMs);
    void reset() { m_last.reset(); }

private:
    struct Press {
        QPointF point;
        quint64 timestampMs = 0;
        int count = 0;
    };
    int m_intervalMs;
    int m_distance;
    std::optional<Press> m_last;
};

} // namespace vesperon
