#pragma once

#include <RenderKit/Slides/SlideTheme.h>
#include <RenderKit/Slides/SlideTransform.h>

#include <SongKit/Model/TextElement.h>
#include <SongKit/Values/RVRect3D.h>

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <optional>

namespace vesperon {

// The slide editor's geometry between document points (the slide's own,
// origin top-left, y down) and the canvas's view points: the fit under a zoom
// and a pan, where a text box is shown, its resize handles, resizing, snapping
// to the slide's edges and centre lines, and the axis lock of a moved box.
// Pure functions of plain values, any thread.
namespace EditorGeometry {

inline constexpr double minimumZoom = 0.25;
inline constexpr double maximumZoom = 8.0;
// The drawn handle squares; the squares that take a press are twice as large.
inline constexpr double handleSize = 8;
inline constexpr double handleHitSize = 16;
// Snapping distance in view points, whatever the zoom.
inline constexpr double snapThreshold = 6;
// No resize leaves a side shorter than this, in document points.
inline constexpr double minimumSide = 20;

// In the order they are drawn and tested.
enum class Handle { topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left };
inline constexpr std::array<Handle, 8> allHandles{Handle::topLeft,    Handle::top,         Handle::topRight,
                                                  Handle::right,      Handle::bottomRight, Handle::bottom,
                                                  Handle::bottomLeft, Handle::left};

struct Guide {
    bool isVertical = false;
    // The x of a vertical guide, the y of a horizontal one, in view points.
    double position = 0;

    bool operator==(const Guide&) const = default;
};

// The zoom kept within 0.25 and 8; a value that is not a number keeps `current`.
double clampZoom(double zoom, double current);

// The document fitted into the view's zoomed area (view size times zoom),
// centred in it, the area's origin at the view's origin. A document without
// area maps one to one.
SlideTransform slideTransform(const QSizeF& viewSize, double zoom, const QSizeF& documentSize);

// A document rectangle in view points: through the transform, then moved by the pan.
QRectF viewRect(const SlideTransform& transform, const QPointF& scrollOffset, const QRectF& documentRect);
QPointF viewPoint(const SlideTransform& transform, const QPointF& scrollOffset, const QPointF& documentPoint);

// Where a text box is shown and hit: the template's box when the theme's
// template owns the box's place, else the box's own frame.
QRectF displayFrame(const TextElement& element, const SlideTheme& theme, const QSizeF& documentSize);

QPointF handlePoint(const QRectF& rect, Handle handle);
// The first handle whose 16-point square around its point holds `point`.
std::optional<Handle> handleAt(const QRectF& viewRect, const QPointF& point);

// The start frame with the edges under the handle moved by (dx, dy) document
// points; keepAspect holds the start frame's proportions (1:1 when a side of
// it is not positive); no side below 20. A result that would not be finite
// is the start frame itself.
RVRect3D resize(const RVRect3D& start, Handle handle, double dx, double dy, bool keepAspect);

// A single box's move snapped, each axis on its own, by the first of its
// anchors (left or top, centre, right or bottom) that lies within 6 view
// points of the slide's start, centre or end, tested in that order. Fills
// `guides` with one guide per snapped axis.
RVRect3D snap(const RVRect3D& frame, const QSizeF& documentSize, const SlideTransform& transform,
              const QPointF& scrollOffset, QList<Guide>& guides);

// The move locked to its longer axis; equal deltas lock to the vertical.
QPointF lockedToAxis(double dx, double dy);

// A frame every coordinate of which is a finite number.
bool isFinite(const RVRect3D& frame);

} // namespace EditorGeometry
} // namespace vesperon
