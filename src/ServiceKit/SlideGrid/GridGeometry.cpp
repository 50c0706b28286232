#include "GridGeometry.h"

#include <algorithm>

namespace vesperon::GridGeometry {

bool contains(const QRectF& rect, const QPointF& point)
{
    const QRectF r = rect.normalized();
    if (r.width() <= 0 || r.height() <= 0)
        return false;
    return point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() && point.y() < r.bottom();
}

namespace {

// The extents [a0, a1] and [b0, b1] overlap; a zero extent on either side lets
// touching count.
bool overlaps(double a0, double a1, double b0, double b1)
{
    const double low = std::max(a0, b0);
    const double high = std::min(a1, b1);
    if (low < high)
        return true;
    return low == high && (a0 == a1 || b0 == b1);
}

} // namespace

bool intersects(const QRectF& a, const QRectF& b)
{
    const QRectF r = a.normalized();
    const QRectF s = b.normalized();
    return overlaps(r.left(), r.right(), s.left(), s.right()) && overlaps(r.top(), r.bottom(), s.top(), s.bottom());
}

} // namespace vesperon::GridGeometry
