#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vesperon {

// An alternative order of a song's groups, by group uuid. A group may appear
// more than once, and an id that names no group is allowed.
struct SongArrangement {
    QString name;
    QString uuid;
    QStringList groupIDs;

    bool operator==(const SongArrangement&) const = default;

    // Whether the arrangement plays something other than the groups in their
    // own order (`groupOrder`, the groups' uuids): not empty and not that order.
    bool isMeaningful(const QStringList& groupOrder) const;
    // The positions in `groupOrder` of the groups the arrangement plays, in
    // playing order. Of groups sharing an id the first is played; an id of no
    // group is skipped.
    QList<qsizetype> groupIndices(const QStringList& groupOrder) const;

    // The meaningful ones of `arrangements`, in their order.
    static QList<SongArrangement> meaningful(const QList<SongArrangement>& arrangements, const QStringList& groupOrder);
};

} // namespace vesperon
