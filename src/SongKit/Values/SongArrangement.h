#pragma once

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
};

} // namespace vesperon
