/*
 * Holds the observable state of a slide drag's ghost and of the drop highlight. Setters compare
 * before storing and signal after it, and the highlight's setters all go through one assignment so
 * that its fields change together.
 */
#include "SlideDragGhost.h"

namespace vesperon {

SlideDragGhost::SlideDragGhost(QObject* parent) : QObject(parent) {}

void SlideDragGhost::setLocation(const std::optional<QPointF>& location)
{
    if (location == m_location)
        return;
    m_location = location;
    Q_EMIT locationChanged();
}

void SlideDragGhost::setIndices(const QList<int>& indices)
{
    if (indices == m_indices)
        return;
    m_indices = indices;
    Q_EMIT indicesChanged();
}

void SlideDragGhost::clear()
{
    setLocation(std::nullopt);
    // Location and indices signal separately, so a listener to the first still sees the old
    // indices.
    setIndices({});
    songKey.reset();
}

SlideDropFeedback::SlideDropFeedback(QObject* parent) : QObject(parent) {}

void SlideDropFeedback::assign(std::optional<int> target, std::optional<int> gap, bool isWide)
{
    if (target == m_target && gap == m_gap && isWide == m_isWide)
        return;
    m_target = target;
    m_gap = gap;
    m_isWide = isWide;
    Q_EMIT changed();
}

void SlideDropFeedback::setTarget(std::optional<int> target)
{
    // Having no slide under the pointer selects the wide frame. Any slide gap is dropped as well.
    assign(target, std::nullopt, !target.has_value());
}

void SlideDropFeedback::setGap(std::optional<int> gap)
{
    assign(std::nullopt, gap, false);
}

void SlideDropFeedback::endFileDrag()
{
    // Passes the current gap through, so ending a file drag leaves a slide drag's gap standing.
    assign(std::nullopt, m_gap, false);
}

} // namespace vesperon

#include "moc_SlideDragGhost.cpp"
