#pragma once

#include "AudienceDisplayView.h"
#include "OutputViewFactory.h"

#include <memory>

namespace vesperon {

class SlideOutputView;
class WindowCaptureFeed;

// Puts the Qt Quick audience view behind the output window controller's
// audience interface. Owns the view; the controller places it into a window.
// Main thread.
class SlideOutputViewAdapter final : public AudienceDisplayView {
public:
    // capture: where the view gets the captured window's frames (none: it shows none).
    explicit SlideOutputViewAdapter(const SlideTheme& theme, WindowCaptureFeed* capture = nullptr);
    ~SlideOutputViewAdapter() override;

    SlideOutputView& view() const { return *m_view; }

    QQuickItem* item() override;
    void apply(const OutputState& state, bool animated) override;
    SlideTheme theme() const override;
    void setTheme(const SlideTheme& theme) override;
    void setDisplayID(std::optional<quint32> displayID) override;
    void setShowsAudiencePicture(bool shows) override;
    void setCrossfadeDuration(double seconds) override;
    void setAudioOutputDeviceUID(const std::optional<QString>& uid) override;
    bool isAudioOutput() const override;
    void setAudioOutput(bool isAudioOutput) override;
    void setShowsEscapeControl(bool shows) override;
    void pauseBackground() override;
    void tearDownBackgroundMedia() override;
    void setCaptionOutput(CaptionOutput output) override;
    QString captionBand() const override;
    void setLogoImage(const QImage& image) override;
    std::optional<LiveOutputs::PlaybackPosition> playbackPosition() const override;
    bool isPlaying() const override;
    QMediaPlayer* frameSourcePlayer() const override;
    void setFrameRelay(std::shared_ptr<FrameRelay> relay) override;
    void resumeMedia() override;
    void restartMedia() override;
    void seekMedia(double seconds) override;
    void setMediaMuted(bool muted) override;
    void setMediaVolume(double volume) override;
    void setMediaFit(MediaCue::Fit fit) override;
    std::optional<MediaCue> mediaCue() const override;
    std::optional<AudioState> audioState() const override;
    bool hasPlayableMedia() const override;
    double stillPixelSize() const override;

private:
    std::unique_ptr<SlideOutputView> m_view;
};

// The program's views: the Qt Quick audience view and the stage view.
class QuickOutputViewFactory final : public OutputViewFactory {
public:
    explicit QuickOutputViewFactory(WindowCaptureFeed* capture = nullptr) : m_capture(capture) {}
    std::unique_ptr<AudienceDisplayView> makeAudienceView(const SlideTheme& theme) override;
    std::unique_ptr<StageDisplayView> makeStageView() override;

private:
    WindowCaptureFeed* m_capture = nullptr;
};

} // namespace vesperon
