#pragma once

#include "SessionLive.h"

namespace vesperon {

class LiveController;

// The session snapshot's view of the live controller: the place on air, the
// displays of the audience and stage outputs as the output roles record them,
// and the calls that put a recovered service back (the song, its staged slide,
// the running order and the outputs on the displays still attached). What it
// puts on air is the program putting back what it had, not the operator's
// choice: outputs still showing an earlier run's picture keep it.
// Main thread only.
class LiveSession : public SessionLive {
public:
    explicit LiveSession(LiveController& live) : m_live(live) {}

    LibraryItemPtr openItem() const override;
    std::optional<int> liveIndex() const override;
    std::optional<QString> backgroundPath() const override;
    std::optional<quint32> audienceDisplayID() const override;
    std::optional<quint32> stageDisplayID() const override;
    bool showsLogo() const override;

    void setShowsRunningOrder(bool shows) override;
    void setBackground(const MediaItem& item) override;
    void open(const LibraryItemPtr& item, std::function<void(bool opened)> done) override;
    int openSlideCount() const override;
    void stageSlide(int index, bool showsLogo) override;
    QList<quint32> connectedDisplays() const override;
    void whenOutputsKnown(std::function<void()> then) override;
    void startAudienceOutput(quint32 displayID) override;
    void startStageOutput(quint32 displayID) override;

private:
    LiveController& m_live;
};

} // namespace vesperon
