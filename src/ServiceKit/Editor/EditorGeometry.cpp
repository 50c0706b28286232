/*
 * Places slide content in the editor's view and works out the frames of boxes being moved or
 * resized. slideTransform supplies the scale and offsets; viewRect and viewPoint apply them and
 * then add the scroll offset. Handles are hit-tested against the rectangle the caller gives, while
 * resize and snap return frames in document units. snap needs the same transform and scroll offset
 * as the drawing, or its guides will not line up with the slide.
 */
#include "EditorGeometry.h"

#include <RenderKit/Slides/SlideTextStyling.h>

#include <algorithm>
#include <cmath>

namespace vesperon::EditorGeometry {

double clampZoom(double zoom, double current)
{
    // Tested first because std::clamp would hand a NaN back unchanged. Infinite values need no
    // such test, as they clamp to a limit.
    if (std::isnan(zoom))
        return current;
    return std::clamp(zoom, minimumZoom, maximumZoom);
}

SlideTransform slideTransform(const QSizeF& viewSize, double zoom, const QSizeF& documentSize)
{
    // Written as a negation so that a NaN side also ends here, along with zero and negative ones.
    if (!(documentSize.width() > 0 && documentSize.height() > 0))
        return SlideTransform{};
    // The zoom enlarges the area the slide is laid out in: an 800×600 view at zoom 2 gives a
    // transform for 1600×1200.
    return SlideTransform::make(documentSize, QSizeF(viewSize.width() * zoom, viewSize.height() * zoom), 0);
}

QRectF viewRect(const SlideTransform& transform, const QPointF& scrollOffset, const QRectF& documentRect)
{
    return transform.apply(documentRect).translated(scrollOffset);
}

QPointF viewPoint(const SlideTransform& transform, const QPointF& scrollOffset, const QPointF& documentPoint)
{
    // The scroll offset is added after scaling, so it is in view units. With scale 0.5, offset 10
    // and scroll -30, a document x of 200 lands at 100 + 10 - 30 = 80.
    return QPointF(documentPoint.x() * transform.scale + transform.offsetX + scrollOffset.x(),
                   documentPoint.y() * transform.scale + transform.offsetY + scrollOffset.y());
}

QRectF displayFrame(const TextElement& element, const SlideTheme& theme, const QSizeF& documentSize)
{
    return SlideRenderer::resolvedFrame(element, theme, documentSize);
}

QPointF handlePoint(const QRectF& rect, Handle handle)
{
    // QRectF's right and bottom are exactly x + width and y + height, so the midpoints and edges
    // used here agree.
    const double midX = rect.x() + rect.width() / 2;
    const double midY = rect.y() + rect.height() / 2;
    switch (handle) {
    case Handle::topLeft:
        return {rect.left(), rect.top()};
    case Handle::top:
        return {midX, rect.top()};
    case Handle::topRight:
        return {rect.right(), rect.top()};
    case Handle::right:
        return {rect.right(), midY};
    case Handle::bottomRight:
        return {rect.right(), rect.bottom()};
    case Handle::bottom:
        return {midX, rect.bottom()};
    case Handle::bottomLeft:
        return {rect.left(), rect.bottom()};
    case Handle::left:
        return {rect.left(), midY};
    }
    return rect.topLeft();
}

std::optional<Handle> handleAt(const QRectF& viewRect, const QPointF& point)
{
    const double half = handleHitSize / 2;
    // On a small box the hit squares can overlap; the handle that comes first in allHandles then
    // wins. Points on a square's border count as hits.
    for (const Handle handle : allHandles) {
        const QPointF centre = handlePoint(viewRect, handle);
        if (std::abs(point.x() - centre.x()) <= half && std::abs(point.y() - centre.y()) <= half)
            return handle;
    }
    return std::nullopt;
}

RVRect3D resize(const RVRect3D& start, Handle handle, double dx, double dy, bool keepAspect)
{
    // A box without a positive side has no proportions to keep.
    const double aspect = start.width > 0 && start.height > 0 ? start.width / start.height : 1;
    RVRect3D frame = start;
    const bool movesLeft = handle == Handle::topLeft || handle == Handle::bottomLeft || handle == Handle::left;
    const bool movesRight = handle == Handle::topRight || handle == Handle::right || handle == Handle::bottomRight;
    const bool movesTop = handle == Handle::topLeft || handle == Handle::top || handle == Handle::topRight;
    const bool movesBottom = handle == Handle::bottomRight || handle == Handle::bottom || handle == Handle::bottomLeft;
    // Position and size change by opposite amounts, so the right edge stays put: x 100 and width
    // 300 dragged by 20 become 120 and 280, still ending at 400. The top edge works the same way.
    if (movesLeft) {
        frame.x += dx;
        frame.width -= dx;
    }
    if (movesRight)
        frame.width += dx;
    if (movesTop) {
        frame.y += dy;
        frame.height -= dy;
    }
    if (movesBottom)
        frame.height += dy;
    // The width decides and the height follows: a 400×200 box pulled 100 wider at its bottom right
    // corner becomes 500×250, whatever dy was.
    if (keepAspect && frame.height > 0)
        frame.height = frame.width / aspect;
    frame.width = std::max(frame.width, minimumSide);
    frame.height = std::max(frame.height, minimumSide);
    // std::max keeps a NaN passed as its first argument, so a broken delta survives the minimum
    // above and is caught here, giving back the starting frame.
    return isFinite(frame) ? frame : start;
}

namespace {

// The position the axis snaps to, or none: anchors start, middle, end against
// targets 0, half and the whole length.
std::optional<double> snapAxis(double origin, double length, double documentLength, double threshold, double& target)
{
    const std::array<double, 3> anchors{origin, origin + length / 2, origin + length};
    const std::array<double, 3> targets{0, documentLength / 2, documentLength};
    // The first pair within the threshold wins, not the nearest: the start anchor is tried before
    // the middle and the end, each against 0, then half, then the full length.
    for (const double anchor : anchors) {
        for (const double candidate : targets) {
            if (std::abs(candidate - anchor) < threshold) {
                target = candidate;
                // Turns the anchor's new place back into an origin. In a length of 1920 with a
                // threshold of 8, a box at 755 with length 400 has its middle at 955; that snaps
                // to 960, so the origin becomes 960 - 200 = 760.
                return candidate - (anchor - origin);
            }
        }
    }
    return std::nullopt;
}

} // namespace

RVRect3D snap(const RVRect3D& frame, const QSizeF& documentSize, const SlideTransform& transform,
              const QPointF& scrollOffset, QList<Guide>& guides)
{
    // Cleared before the early return, so guides from the previous call do not stay on show.
    guides.clear();
    if (!(transform.scale > 0))
        return frame;
    // Dividing by the scale keeps the pull equally strong on screen at any zoom: 8 view units are
    // 16 document units at scale 0.5.
    const double threshold = snapThreshold / transform.scale;
    RVRect3D snapped = frame;
    double target = 0;
    // Each axis snaps on its own and adds at most one guide. Only the position changes, not the
    // size.
    if (const std::optional<double> x = snapAxis(frame.x, frame.width, documentSize.width(), threshold, target)) {
        snapped.x = *x;
        guides.append(Guide{true, target * transform.scale + transform.offsetX + scrollOffset.x()});
    }
    if (const std::optional<double> y = snapAxis(frame.y, frame.height, documentSize.height(), threshold, target)) {
        snapped.y = *y;
        guides.append(Guide{false, target * transform.scale + transform.offsetY + scrollOffset.y()});
    }
    return snapped;
}

QPointF lockedToAxis(double dx, double dy)
{
    // A tie goes to the vertical axis: (5, -5) becomes (0, -5).
    if (std::abs(dx) <= std::abs(dy))
        return {0, dy};
    return {dx, 0};
}

bool isFinite(const RVRect3D& frame)
{
    return std::isfinite(frame.x) && std::isfinite(frame.y) && std::isfinite(frame.z) && std::isfinite(frame.width) &&
           std::isfinite(frame.height);
}

} // namespace vesperon::EditorGeometry
