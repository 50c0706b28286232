#pragma once

#include <LiveKit/SlideGrid/SlideSection.h>

#include <QSizeF>
#include <QString>

namespace vesperon {

// One block of the running order: a run of one song's slides of one group, or
// an empty group of the open song. Entries carry the slide's position in its
// own song's slide list. A value; the slides and group are the songs' own objects.
struct BrowseSection {
    QString id;
    int songIndex = 0;
    QString songTitle;
    QString songKey;
    SlideGroupPtr group;
    bool startsSong = false;
    QSizeF documentSize;
    QList<SectionEntry> entries;
    bool operator==(const BrowseSection&) const = default;
};

} // namespace vesperon
