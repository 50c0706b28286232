#pragma once

#include <LiveKit/Playlists/RunningOrder.h>

#include <QList>

#include <optional>

namespace vesperon {

// The running order as the live controller offers it: the playlist's songs
// browsed as one list of sections; runningOrderChanged() tells of a change.
// Main thread.
// Stateless: the live controller derives from it and hands it the part
// that keeps the feature, so callers see one face and never the part.
class LiveRunningOrderFace {
public:
    using RunningOrderEntry = RunningOrder::Entry;

    // The running order: the playlist's songs browsed as one list of sections.
    void loadRunningOrder(const QList<RunningOrderEntry>& songs);
    void clearRunningOrder();
    const QList<BrowseSection>& browseSections() const;
    std::optional<int> browseSongIndex() const;
    const QList<RunningOrderEntry>& browseSongList() const;
    bool showsRunningOrder() const;
    void setShowsRunningOrder(bool shows);

protected:
    ~LiveRunningOrderFace() = default;

    // The part that keeps the feature, owned by the live controller.
    virtual RunningOrder& runningOrderPart() const = 0;
};

} // namespace vesperon
