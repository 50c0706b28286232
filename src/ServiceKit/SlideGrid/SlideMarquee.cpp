/*
 * Turns a background drag into a selection: each change stretches a band from the start point,
 * collects the focused song's cells it meets and writes them to the selection. The first change
 * sets the origin, and the end must clear it so that the next drag reports a start.
 */
#include "SlideMarquee.h"

#include "GridGeometry.h"
#include "SlideFrameStore.h"
#include "SlideSelection.h"

#include <cmath>

namespace vesperon {

SlideMarquee::SlideMarquee(QObject* parent) : QObject(parent) {}

void SlideMarquee::setRect(const std::optional<QRectF>& rect)
{
    if (rect == m_rect)
        return;
    m_rect = rect;
    Q_EMIT rectChanged();
}

SlideMarquee::Step SlideMarquee::change(const QPointF& start, const QPointF& current, const SlideFrameStore& frames,
                                        std::optional<int> song, SlideSelection& selection)
{
    // The start point decides, not the current one, so a band may pass over cells once it has
    // begun on empty space.
    if (frames.key(start))
        return Step::none;
    Step step = Step::moved;
    if (!m_origin) {
        m_origin = start;
        setRect(QRectF(start, QSizeF(0, 0)));
        step = Step::started;
    }
    // Dragging up or left would give a negative size, so the corner is the smaller coordinate and
    // the size is absolute.
    const QRectF band(std::min(start.x(), current.x()), std::min(start.y(), current.y()),
                      std::abs(current.x() - start.x()), std::abs(current.y() - start.y()));
    setRect(band);

    QSet<int> hit;
    const QHash<int, QRectF> cells = frames.cells(song);
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        if (GridGeometry::intersects(it.value(), band))
            hit.insert(it.key());
    }
    selection.setIndices(hit);
    if (selection.anchor() && !hit.contains(*selection.anchor()))
        selection.setAnchor(std::nullopt);
    return step;
}

void SlideMarquee::end()
{
    m_origin.reset();
    setRect(std::nullopt);
}

} // namespace vesperon

#include "moc_SlideMarquee.cpp"
