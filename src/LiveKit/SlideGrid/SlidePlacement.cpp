/*
 * Works out where moved slides land and which groups a move leaves empty. The first function picks
 * the destination group, strips the moving slides from all groups and inserts them as one block;
 * the second can then be given the resulting groups and destination.
 */
#include "SlidePlacement.h"

#include <algorithm>

namespace vesperon::SlidePlacement {

Placement place(const QList<QList<int>>& groups, const QList<int>& moving, int gap, std::optional<qsizetype> joining,
                std::optional<int> anchor)
{
    Placement result;
    if (groups.isEmpty())
        return result;
    if (joining && *joining >= 0 && *joining < groups.size()) {
        result.destination = *joining;
    } else {
        if (anchor) {
            for (qsizetype g = 0; g < groups.size(); ++g) {
                if (groups.at(g).contains(*anchor)) {
                    result.destination = g;
                    break;
                }
            }
        }
        // Reached without a usable joining group when the anchor is unset or in no group.
        if (result.destination < 0)
            result.destination = groups.size() - 1;
    }

    result.groups.reserve(groups.size());
    qsizetype before = 0;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        QList<int> kept;
        kept.reserve(groups.at(g).size() + (g == result.destination ? moving.size() : 0));
        for (const int slide : groups.at(g)) {
            if (moving.contains(slide))
                continue;
            kept.append(slide);
            // Counts staying slides only, so removed ones do not shift the position. With groups
            // {0,1} and {2,3,4}, moving 1 to gap 4 and joining the second group gives at = 2 and
            // {2,3,1,4}.
            if (g == result.destination && slide < gap)
                ++before;
        }
        result.groups.append(std::move(kept));
    }
    QList<int>& destination = result.groups[result.destination];
    result.at = std::min(before, destination.size());
    destination.insert(result.at, moving.size(), 0);
    std::copy(moving.cbegin(), moving.cend(), destination.begin() + result.at);
    return result;
}

QList<qsizetype> dropped(const QList<QList<int>>& groups, const QList<bool>& named, qsizetype destination)
{
    QList<qsizetype> result;
    if (groups.size() < 2)
        return result;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        // QList::value gives false past the end, so a group without an entry in the list counts as
        // unnamed.
        if (g != destination && groups.at(g).isEmpty() && !named.value(g))
            result.append(g);
    }
    return result;
}

} // namespace vesperon::SlidePlacement
