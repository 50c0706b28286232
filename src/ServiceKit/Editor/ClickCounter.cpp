/*
 * Tells a single press from a double one by comparing it with the press remembered before it.
 */
#include "ClickCounter.h"

#include <algorithm>
#include <cmath>

namespace vesperon {

int ClickCounter::press(const QPointF& point, quint64 timestampMs)
{
    int count = 1;
    // The order of the timestamps is tested before subtracting, because the unsigned difference
    // would wrap around for an earlier one.
    if (m_last && m_last->count == 1 && timestampMs >= m_last->timestampMs &&
        timestampMs - m_last->timestampMs <= quint64(std::max(m_intervalMs, 0)) &&
        std::abs(point.x() - m_last->point.x()) <= m_distance && std::abs(point.y() - m_last->point.y()) <= m_distance)
        count = 2;
    m_last = Press{point, timestampMs, count};
    return count;
}

} // namespace vesperon
