/*
 * Keeps a set of selected slide indices and an anchor in step with clicks. Each click is sorted by
 * its modifiers, changes the set through setIndices, where the change signal is raised, and leaves
 * or moves the anchor for the next range.
 */
#include "SlideSelection.h"

#include <algorithm>

namespace vesperon {

SlideSelection::SlideSelection(QObject* parent) : QObject(parent) {}

void SlideSelection::setIndices(const QSet<int>& indices)
{
    if (indices == m_indices)
        return;
    m_indices = indices;
    Q_EMIT indicesChanged();
}

bool SlideSelection::setSongID(const std::optional<QString>& id)
{
    if (id == m_songID)
        return false;
    // Stored before setIndices, so a slot on the signal already reads the new identity.
    m_songID = id;
    setIndices({});
    m_anchor.reset();
    return true;
}

void SlideSelection::toggle(int index)
{
    QSet<int> next = m_indices;
    if (!next.remove(index))
        next.insert(index);
    setIndices(next);
    m_anchor = index;
}

void SlideSelection::extend(int index)
{
    if (!m_anchor) {
        setIndices({index});
        m_anchor = index;
        return;
    }
    // The range replaces the old set and the anchor stays put: with anchor 5, index 2 selects 2 to
    // 5, and then index 7 selects 5 to 7.
    QSet<int> range;
    const int low = std::min(*m_anchor, index);
    const int high = std::max(*m_anchor, index);
    range.reserve(high - low + 1);
    for (int i = low; i <= high; ++i)
        range.insert(i);
    setIndices(range);
}

SlideSelection::Click SlideSelection::clickKind(bool command, bool shift)
{
    if (command)
        return Click::toggle;
    return shift ? Click::extend : Click::plain;
}

bool SlideSelection::click(int index, bool command, bool shift)
{
    switch (clickKind(command, shift)) {
    case Click::toggle:
        toggle(index);
        return false;
    case Click::extend:
        extend(index);
        return false;
    case Click::plain:
        break;
    }
    setIndices({index});
    m_anchor = index;
    return true;
}

} // namespace vesperon

#include "moc_SlideSelection.cpp"
