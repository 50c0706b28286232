#pragma once

#include <LiveKit/LiveOutputs.h>

namespace vesperon {

// The live controller's outputs while no output window controller is built
// into the program: nothing is shown anywhere, no window is open. The output
// window controller (#19) replaces it in Application's outputs factory.
// Main thread only.
class UnattachedOutputs : public LiveOutputs {
public:
    void apply(const OutputState&, bool) override {}
    void setCrossfadeDuration(double) override {}
    void removeOutput(quint32) override {}
    bool hasOpenOutputs() const override { return false; }
    std::optional<PlaybackPosition> mediaPlaybackPosition() const override { return std::nullopt; }
    bool isMediaPlaying() const override { return false; }
    void refreshFrameSource() override {}
    void prewarm(const QUrl&) override {}
    void setShowsShareWindow(bool) override {}
    void setShowsBroadcastWindow(bool) override {}
    void setSendsNDI(bool) override {}
    void setWebPage(const std::optional<QUrl>&) override {}
    void setWebPageSnapshotting(bool) override {}
};

} // namespace vesperon
