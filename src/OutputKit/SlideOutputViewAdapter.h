#pragma once

#include "AudienceDisplayView.h"
#include "OutputViewFactory.h"

#include <memory>

namespace vesperon {

class SlideOutputView;

// Puts the Qt Quick audience view behind the output window controller's
// audience interface. Owns the view; the controller places it into a window.
// Main thread.
class SlideOutputViewAdapter final : public AudienceDisplayView {
public:
    explicit SlideOutputViewAdapter(const SlideTheme& theme);
    ~SlideOutputViewAdapter() override;

    SlideOutputView& view() const { return *m_view; }

    QQuickItem* item() override;
    void apply(const OutputState& state, bool animated) override;
    SlideTheme theme() const override;
    void setTheme(const SlideTheme& theme) override;
    void setDisplayID(std::optional<quint32> displayID) override;
    void setCrossfadeDuration(double seconds) override;
    void setAudioOutputDeviceUID(const std::optional<QString>& uid) override;
    bool isAudioOutput() const override;
    void setAudioOutput(bool isAudioOutput) override;
    void setShowsEscapeControl(bool shows) override;
    void pauseBackground() override;
    void tearDownBackgroundMedia() override;
    void setLiveCaption(const QString& text) override;
    QString liveCaption() const override;
    void setLogoImage(const QImage& image) override;
    std::optional<LiveOutputs::PlaybackPosition> playbackPosition() const override;
    bool isPlaying() const override;

private:
    std::unique_ptr<SlideOutputView> m_view;
};

// The program's views: the Qt Quick audience view and the stage view.
class QuickOutputViewFactory final : public OutputViewFactory {
public:
    std::unique_ptr<AudienceDisplayView> makeAudienceView(const SlideTheme& theme) override;
    std::unique_ptr<StageDisplayView> makeStageView() override;
};

} // namespace vesperon
