/*
 * Cuts the played slides into sections in one pass, then, for a song without an arrangement, adds
 * its slideless groups.
 */
#include "SlideSections.h"

#include <SongKit/Model/SlideGroup.h>

#include <algorithm>

namespace vesperon::SlideSections {

QList<SlideSection> of(const QList<Played>& slides, const Song* song, bool arranged)
{
    QList<SlideSection> sections;
    int runs = 0;
    for (qsizetype i = 0; i < slides.size(); ++i) {
        const Played& pair = slides.at(i);
        // Only the last section is compared, so a group that returns later opens a new one: A A B
        // A gives A-1, B-2, A-3.
        if (!sections.isEmpty() && sections.last().group->uuid == pair.group->uuid) {
            sections.last().entries.append({int(i), pair.slide});
            continue;
        }
        ++runs;
        sections.append(
            {pair.group->uuid + QLatin1Char('-') + QString::number(runs), pair.group, {{int(i), pair.slide}}});
    }
    if (song && !arranged) {
        const QList<SlideGroupPtr>& groups = song->groups;
        for (qsizetype g = 0; g < groups.size(); ++g) {
            if (!groups.at(g)->slides.isEmpty())
                continue;
            const SlideSection empty{
                groups.at(g)->uuid + QStringLiteral("-empty-") + QString::number(g), groups.at(g), {}};
            // Going upwards keeps earlier insertions in place; an index past the end appends.
            sections.insert(std::min(g, sections.size()), empty);
        }
    }
    return sections;
}

} // namespace vesperon::SlideSections
