/*
 * Forwards each call of the live controller's running order face to the RunningOrder that
 * runningOrderPart() returns, asked for anew each time, so no state is kept here.
 */
#include "LiveRunningOrderFace.h"

#include "RunningOrder.h"

#include <utility>

namespace vesperon {

void LiveRunningOrderFace::loadRunningOrder(const QList<RunningOrder::Entry>& songs)
{
    runningOrderPart().loadRunningOrder(songs);
}

void LiveRunningOrderFace::clearRunningOrder()
{
    runningOrderPart().clearRunningOrder();
}

// The reference is to the part's own list, which a later load, clear or refresh replaces; copy it
// to keep it.
const QList<BrowseSection>& LiveRunningOrderFace::browseSections() const
{
    return runningOrderPart().browseSections();
}

const QList<RunningOrder::Entry>& LiveRunningOrderFace::browseSongList() const
{
    return runningOrderPart().browseSongList();
}

std::optional<int> LiveRunningOrderFace::browseSongIndex() const
{
    return runningOrderPart().browseSongIndex();
}

bool LiveRunningOrderFace::showsRunningOrder() const
{
    return runningOrderPart().showsRunningOrder();
}

void LiveRunningOrderFace::setShowsRunningOrder(bool shows)
{
    runningOrderPart().setShowsRunningOrder(shows);
}

} // namespace vesperon
