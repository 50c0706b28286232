/*
 * Runs a vertical reorder drag on a snapshot of item order and frames. A drag begins with that
 * snapshot, then each pointer move calls `track` for the gap, which takes effect only when passed
 * to `moveGap`; `end` turns the last gap set into the new order. The dragged item follows the
 * pointer through its own offset, while the others get offsets that show the order as if it were
 * already dropped. The static helpers do the arithmetic on their arguments alone.
 */
#include "PanelReorder.h"

#include <QCursor>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace vesperon {

PanelReorder::PanelReorder(double spacing, QObject* parent, PointerY pointerY)
    : QObject(parent), m_spacing(spacing), m_pointerY(std::move(pointerY))
{
    if (!m_pointerY)
        m_pointerY = [] { return double(QCursor::pos().y()); };
}

void PanelReorder::setDragging(const std::optional<QString>& id)
{
    if (id == m_dragging)
        return;
    m_dragging = id;
    Q_EMIT draggingChanged();
}

void PanelReorder::setDragOffset(double offset)
{
    if (offset == m_dragOffset)
        return;
    m_dragOffset = offset;
    Q_EMIT dragOffsetChanged();
}

void PanelReorder::setOffsets(const QHash<QString, double>& offsets)
{
    if (offsets == m_offsets)
        return;
    m_offsets = offsets;
    Q_EMIT offsetsChanged();
}

void PanelReorder::setLanded(const std::optional<QString>& id)
{
    if (id == m_landed)
        return;
    m_landed = id;
    Q_EMIT landedChanged();
}

// The last item whose centre is at or above `y` decides, which expects `order` to run from top to
// bottom. Items without a frame are passed over but still count in the index.
int PanelReorder::gapIndex(const QStringList& order, const QHash<QString, QRectF>& frozen, double y)
{
    int gap = 0;
    for (qsizetype i = 0; i < order.size(); ++i) {
        const auto frame = frozen.constFind(order.at(i));
        if (frame != frozen.cend() && frame->center().y() <= y)
            gap = int(i + 1);
    }
    return gap;
}

QStringList PanelReorder::moved(const QStringList& order, const QString& id, int gap)
{
    const qsizetype from = order.indexOf(id);
    if (from < 0)
        return order;
    QStringList result = order;
    result.removeAt(from);
    // The gap counts positions with the item still in place, so taking it out shifts later gaps
    // down by one. In A, B, C, moving A to gap 3 gives B, C, A, while gaps 0 and 1 both leave the
    // order alone.
    const qsizetype to = std::clamp<qsizetype>(from < gap ? qsizetype(gap) - 1 : qsizetype(gap), 0, result.size());
    result.insert(to, id);
    return result;
}

// Restacks the items from the topmost frame and returns each one's distance from its frozen place.
// Heights of 40 with spacing 10 put A, B, C at 0, 50, 100; the order B, C, A yields -50, -50 and
// 100. Items without a frame get no entry and take no room.
QHash<QString, double> PanelReorder::stackedOffsets(const QStringList& order, const QHash<QString, QRectF>& frozen,
                                                    double spacing)
{
    QHash<QString, double> result;
    double top = std::numeric_limits<double>::infinity();
    for (const QString& id : order) {
        const auto frame = frozen.constFind(id);
        if (frame != frozen.cend())
            top = std::min(top, frame->top());
    }
    if (top == std::numeric_limits<double>::infinity())
        return result;
    for (const QString& id : order) {
        const auto frame = frozen.constFind(id);
        if (frame == frozen.cend())
            continue;
        result.insert(id, top - frame->top());
        top += frame->height() + spacing;
    }
    return result;
}

void PanelReorder::begin(const QString& id, const QStringList& order, const QHash<QString, QRectF>& frames)
{
    const auto frame = frames.constFind(id);
    // Without a frame for the item no drag starts, and the later calls then do nothing.
    if (frame == frames.cend())
        return;
    m_order = order;
    m_frozen = frames;
    setDragging(id);
    setDragOffset(0);
    m_gap.reset();
    m_startScreenY = m_pointerY();
    m_startColumnY = frame->center().y();
    setLanded(std::nullopt);
}

std::optional<int> PanelReorder::track()
{
    if (!m_dragging)
        return std::nullopt;
    setDragOffset(m_pointerY() - m_startScreenY);
    // Only the difference of screen positions is used, so the column's coordinates may have
    // another origin. The sum is where the dragged item's centre is now.
    return gapIndex(m_order, m_frozen, m_startColumnY + m_dragOffset);
}

void PanelReorder::moveGap(int gap)
{
    if (!m_dragging || m_gap == gap)
        return;
    m_gap = gap;
    QHash<QString, double> next = stackedOffsets(moved(m_order, *m_dragging, gap), m_frozen, m_spacing);
    // The dragged item is left out because `offset` answers for it with the pointer's movement.
    next.remove(*m_dragging);
    setOffsets(next);
}

std::optional<QStringList> PanelReorder::end()
{
    if (!m_dragging)
        return std::nullopt;
    const QString id = *m_dragging;
    const QStringList final = m_gap ? moved(m_order, id, *m_gap) : m_order;
    const bool changed = final != m_order;
    // What remains between the release point and the new slot, so the item does not jump when the
    // host adopts the order. Dragging A by 110 into a slot 100 further down leaves 10.
    const double residual = m_dragOffset - stackedOffsets(final, m_frozen, m_spacing).value(id, 0);

    setDragging(std::nullopt);
    setDragOffset(0);
    m_gap.reset();
    m_frozen.clear();
    setOffsets({{id, residual}});
    if (!changed)
        return std::nullopt;
    setLanded(id);
    const quint64 generation = ++m_landingGeneration;
    QTimer::singleShot(landingDurationMs, this, [this, generation] {
        // A timer from an earlier drop must not clear the mark of a later one, so it acts only
        // while its generation is the latest.
        if (m_landingGeneration == generation)
            setLanded(std::nullopt);
    });
    return final;
}

double PanelReorder::offset(const QString& id) const
{
    if (m_dragging == id)
        return m_dragOffset;
    return m_offsets.value(id, 0);
}

} // namespace vesperon

#include "moc_PanelReorder.cpp"
