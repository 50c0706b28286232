#pragma once

#include "SessionLive.h"

namespace vesperon {

class LiveController;

// The session snapshot's view of the live controller. The output roles on
// displays (audience and stage display numbers, opening them) and the
// running-order switch are answered as "none" until the live controller
// carries them (#19 outputs on displays, #9 running order).
// Main thread only.
class LiveSession : public SessionLive {
public:
    explicit LiveSession(LiveController& live) : m_live(live) {}

    LibraryItemPtr openItem() const override;
    std::optional<int> liveIndex() const override;
    std::optional<QString> backgroundPath() const override;
    std::optional<quint32> audienceDisplayID() const override { return std::nullopt; }
    std::optional<quint32> stageDisplayID() const override { return std::nullopt; }

    void setShowsRunningOrder(bool) override {}
    void setBackground(const MediaItem& item) override;
    void open(const LibraryItemPtr& item) override;
    int openSlideCount() const override;
    void stageSlide(int index) override;
    QList<quint32> connectedDisplays() const override { return {}; }
    void startAudienceOutput(quint32) override {}
    void startStageOutput(quint32) override {}

private:
    LiveController& m_live;
};

} // namespace vesperon
