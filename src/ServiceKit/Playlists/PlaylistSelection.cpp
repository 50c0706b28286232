/*
 * Turns row clicks into a set of selected ids plus the anchor, with every change going through the
 * two setters. Ids are signalled before the anchor moves, so a slot run directly by itemIDsChanged
 * still reads the old anchor.
 */
#include "PlaylistSelection.h"

#include <algorithm>

namespace vesperon {

void PlaylistSelection::setItemIDs(const QSet<QUuid>& ids)
{
    if (ids == m_itemIDs)
        return;
    m_itemIDs = ids;
    emit itemIDsChanged();
}

void PlaylistSelection::setAnchor(const std::optional<QUuid>& anchor)
{
    if (anchor == m_anchor)
        return;
    m_anchor = anchor;
    emit anchorChanged();
}

void PlaylistSelection::selectOnly(const std::optional<QUuid>& id)
{
    setItemIDs(id ? QSet<QUuid>{*id} : QSet<QUuid>{});
    setAnchor(id);
}

bool PlaylistSelection::select(const QUuid& id, Qt::KeyboardModifiers modifiers, const QList<QUuid>& order)
{
    // Ctrl carries the command modifier of the other platform's row lists.
    if (modifiers & Qt::ControlModifier) {
        QSet<QUuid> ids = m_itemIDs;
        if (!ids.remove(id))
            ids.insert(id);
        setItemIDs(ids);
        setAnchor(id);
        return false;
    }
    if (modifiers & Qt::ShiftModifier && m_anchor) {
        const qsizetype a = order.indexOf(*m_anchor);
        const qsizetype b = order.indexOf(id);
        // If the anchor or the row is not in the order, the click falls through to a plain
        // selection. The anchor stays put: anchored at 3, clicks on 6 and then 1 select 3–6, then
        // 1–3.
        if (a >= 0 && b >= 0) {
            QSet<QUuid> ids;
            for (qsizetype i = std::min(a, b); i <= std::max(a, b); ++i)
                ids.insert(order.at(i));
            setItemIDs(ids);
            return false;
        }
    }
    selectOnly(id);
    return true;
}

} // namespace vesperon

#include "moc_PlaylistSelection.cpp"
