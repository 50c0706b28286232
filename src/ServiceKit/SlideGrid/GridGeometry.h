#pragma once

#include <QPointF>
#include <QRectF>

namespace vesperon {

// The two rectangle tests of the slide grid's hit testing, used everywhere a
// cell, block or marquee is tested. They differ from QRectF's on purpose:
// a point on a rectangle's maximum edge lies outside it (so the shared edge of
// two touching cells belongs to one of them only), and a rectangle of zero
// width or height still meets what it crosses (so a marquee that has not yet
// grown selects the cell it starts over).
namespace GridGeometry {

// minX <= x < maxX and minY <= y < maxY; a rectangle without area holds no point.
bool contains(const QRectF& rect, const QPointF& point);
// The rectangles share some area; where either has a zero side, sharing a
// line or a point counts. Two rectangles with area that only touch along an
// edge do not meet. Rectangles are normalised first (negative sides flip).
bool intersects(const QRectF& a, const QRectF& b);

} // namespace GridGeometry

} // namespace vesperon
