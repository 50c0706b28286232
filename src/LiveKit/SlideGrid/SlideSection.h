#pragma once

#include <SongKit/Model/SongTypes.h>

#include <QList>
#include <QString>

namespace vesperon {

// One slide of a section with its position in the list it was built from.
struct SectionEntry {
    int index = 0;
    SlidePtr slide;
    bool operator==(const SectionEntry&) const = default;
};

// One block of the open song's slide grid: a run of consecutive slides of one
// group in play order, or a group without slides (no entries). The id is the
// group's uuid with "-" and the run's number counted from 1, or "-empty-" and
// the group's position among the song's groups.
struct SlideSection {
    QString id;
    SlideGroupPtr group;
    QList<SectionEntry> entries;
    bool operator==(const SlideSection&) const = default;
};

} // namespace vesperon
