/*
 * Matches arrangements against the song's own group order, to find what they play and whether they
 * differ from it.
 */
#include "SongArrangement.h"

#include <QHash>

namespace vesperon {

bool SongArrangement::isMeaningful(const QStringList& groupOrder) const
{
    // Ids are compared as they stand, so a list of only unknown ids is meaningful although
    // groupIndices() returns nothing for it.
    return !groupIDs.isEmpty() && groupIDs != groupOrder;
}

QList<qsizetype> SongArrangement::groupIndices(const QStringList& groupOrder) const
{
    QHash<QString, qsizetype> byID;
    for (qsizetype i = 0; i < groupOrder.size(); ++i)
        if (!byID.contains(groupOrder.at(i))) // of groups sharing an id, the first is played
            byID.insert(groupOrder.at(i), i);
    QList<qsizetype> played;
    played.reserve(groupIDs.size());
    // With groups A, B, C and ids B, X, B, A the result is 1, 1, 0.
    for (const QString& id : groupIDs) {
        const auto found = byID.constFind(id);
        if (found != byID.constEnd())
            played.append(*found);
    }
    return played;
}

QList<SongArrangement> SongArrangement::meaningful(const QList<SongArrangement>& arrangements,
                                                   const QStringList& groupOrder)
{
    QList<SongArrangement> result;
    for (const SongArrangement& arrangement : arrangements)
        if (arrangement.isMeaningful(groupOrder))
            result.append(arrangement);
    return result;
}

} // namespace vesperon
