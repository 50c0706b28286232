#pragma once

#include "AudienceDisplayView.h"
#include <OutputKit/Broadcast/BroadcastOutputView.h>
#include <OutputKit/Captions/CaptionRouting.h>
#include "DisplayProvider.h"
#include "OutputViewFactory.h"
#include "OutputWindow.h"
#include <OutputKit/Stage/StageDisplayView.h>
#include <OutputKit/Stage/StagePanels.h>
#include <OutputKit/WebPages/WebPageOverlay.h>

#include <LiveKit/Outputs/LiveOutputs.h>
#include <LiveKit/Outputs/OutputConfiguration.h>
#include <RenderKit/Outputs/OutputState.h>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vesperon {

class CursorConcealer;
class DisplaySleepBlocker;
class FrameRelay;
class PlaybackMeter;
class MainThreadWatchdog;
class WindowCapture;

// The hub of every output: one borderless window per configured and attached
// display in its role (audience, stage or broadcast), the share window and the
// program mirror, all fed from the one OutputState the live controller applies.
//
// Guarantees: a display has a window only while it has an enabled
// configuration and is attached; a configuration outlives its window, so a
// display that is unplugged and plugged in again gets its output back with the
// current picture. A window and its view are never reused across roles.
// Exactly one audience display plays the sound. The display is kept awake
// while any display window is open. Windows and views of a closed output are
// destroyed from the event loop, so a view's own callback may close it.
// Main thread only; every callback is raised on it.
class OutputWindowController : public QObject,
                               public OutputStateSink,
                               public OutputDisplays,
                               public OutputTransport,
                               public OutputFeeds {
    Q_OBJECT

public:
    using Role = OutputRole;
    using Configuration = OutputConfiguration;

    struct OutputFrame {
        quint32 displayID = 0;
        QRect frame;
        bool isVisible = false;
    };

    OutputWindowController(std::unique_ptr<DisplayProvider> displays, std::unique_ptr<OutputViewFactory> views,
                           std::unique_ptr<DisplaySleepBlocker> sleepBlocker, MainThreadWatchdog& watchdog,
                           CursorConcealer& concealer, QObject* parent = nullptr);
    ~OutputWindowController() override;

    // The program's controller: Qt's screens, the Qt Quick views, the desktop's
    // screen-saver inhibition, the shared watchdog and cursor concealer.
    static std::unique_ptr<OutputWindowController> make(QObject* parent = nullptr);

    // The live controller's ports.
    void apply(const OutputState& state, bool animated) override;
    void setCrossfadeDuration(double seconds) override;
    void configure(const OutputConfiguration& configuration) override;
    void removeOutput(quint32 displayID) override;
    void removeAllOutputs() override;
    bool hasOpenOutputs() const override { return hasLiveOutput(); }
    QList<AvailableScreen> availableScreens() const override;
    std::optional<PlaybackPosition> mediaPlaybackPosition() const override;
    bool isMediaPlaying() const override;
    // Attaches the relay and the meter to frameSourceView()'s player. Run
    // wherever that may change: apply, windows opened or closed, the share
    // window, a restart, a view's own new player (onFrameSourceChanged).
    void refreshFrameSource();
    void prewarm(const QUrl& url) override;
    void setWebPage(const std::optional<QUrl>& url) override;
    void setWebPageSnapshotting(bool fast) override;

    // Displays.
    DisplayProvider& displays() const { return *m_displays; }
    std::optional<quint32> suggestedOutputScreen() const;
    bool isPrimaryDisplay(quint32 displayID) const;
    // Closes, opens and refreshes windows to match the configurations and the
    // attached displays; also run on every display change.
    void syncWindows();

    // Queries.
    bool hasLiveOutput() const { return !m_outputs.empty(); }
    QList<OutputFrame> outputFrames() const;
    // Enabled configurations whose display is not attached.
    QList<quint32> missingDisplays() const;
    std::optional<quint32> audioOutputDisplayID() const;
    std::optional<Configuration> configuration(quint32 displayID) const;
    // The role of the display's open window; none without a window.
    std::optional<Role> windowRole(quint32 displayID) const;
    OutputWindow* window(quint32 displayID) const;
    AudienceDisplayView* audienceView(quint32 displayID) const;
    StageDisplayView* stageView(quint32 displayID) const;
    const OutputState& state() const { return m_state; }

    // The audience view of the audio output, else the lowest audience
    // display's, else the share view; it feeds the frame relay and the meter.
    AudienceDisplayView* frameSourceView() const;
    // The audience views in ascending display order, then the share view.
    QList<AudienceDisplayView*> playbackTargets() const;

    // Every audience output and the share view take the theme.
    void setTheme(const SlideTheme& theme) override;
    std::optional<QString> audioOutputDeviceUID() const { return m_audioOutputDeviceUID; }
    void setAudioOutputDeviceUID(const std::optional<QString>& uid) override;
    double crossfadeDuration() const { return m_crossfadeDuration; }

    // Where the web page would be shown: the window of the lowest audience
    // display, and whether the state lets it show.
    std::optional<quint32> webPageHostDisplay() const { return m_webPageHostDisplay; }
    bool webPageVisible() const { return m_state.drawsWebPage(); }

    // The share window: the audience picture in an ordinary window of the
    // operator's screen, titled "Vesperon 화면 공유", for capture software.
    bool isShareWindowOpen() const { return m_shareWindow != nullptr; }
    void showShareWindow(const SlideTheme& theme) override;
    // Closes it from the program's side; onShareWindowClosed is not raised.
    void hideShareWindow() override;
    OutputWindow* shareWindow() const { return m_shareWindow.get(); }
    AudienceDisplayView* shareView() const { return m_shareView.get(); }

    // A view outside the output windows that shows stills at its own size
    // (the control window's program mirror, which takes its pictures from the
    // live controller): prewarming decodes stills at that size too, for as
    // long as `owner` lives.
    void addStillViewer(QObject* owner, std::function<double()> stillPixelSize);

    const StagePanels& stagePanels() const { return m_stagePanels; }
    // What a stage display shows now with these layouts (the live
    // controller's stage layout and picture layout): the same rules fill
    // every stage window. Main thread; draws nothing it has drawn before.
    StageFeed stageFeed(const StageLayout& layout, const std::optional<StageLayout>& pictureLayout);

    // MARK: frame relay and playback meter
    // The one relay of the program, attached to frameSourceView()'s player at
    // every refreshFrameSource(), and so by the end of every apply(). The
    // program mirror shows its frames; any other view (the stage preview)
    // subscribes a video layer, or a receiver with its own delivery, to show
    // the same frames without decoding.
    const std::shared_ptr<FrameRelay>& frameRelay() const { return m_frameRelay; }
    // The one meter; it runs on frameSourceView()'s player while measuring is on.
    PlaybackMeter& playbackMeter() const { return *m_playbackMeter; }
    void setMeasuresPlayback(bool measures) override;
    bool measuresPlayback() const { return m_measuresPlayback; }

    // MARK: logo picture, chosen in the settings window
    // Every audience view and the share view take it, and so do views opened later.
    void setLogo(const std::optional<QImage>& image) override;
    const std::optional<QImage>& logo() const { return m_logo; }

    // MARK: media transport, prewarming and window capture
    bool hasPlaybackTarget() const override;
    void pauseMedia() override;
    void resumeMedia() override;
    void restartMedia() override;
    void seekMedia(double seconds) override;
    void setMediaMuted(bool muted) override;
    void setMediaVolume(double volume) override;
    void setMediaFit(MediaCue::Fit fit) override;
    bool mediaIsMuted() const override;
    double mediaVolume() const override;
    MediaCue::Fit mediaFit() const override;
    bool hasPlayableMedia() const;
    struct DisplayAudio {
        quint32 displayID = 0;
        bool isMuted = false;
        float volume = 1;
        bool isAudioOutput = false;
        bool operator==(const DisplayAudio&) const = default;
    };
    // One entry per audience display whose view has a player.
    QList<DisplayAudio> audioStates() const;
    // The device-pixel sizes a prewarmed still is decoded at: one per distinct
    // size of the transport views and the program mirror.
    QList<double> stillPrewarmSizes() const;
    // The capture the views show and the controller picks from; none: no capture.
    void setWindowCapture(WindowCapture* capture);
    WindowCapture* windowCapture() const { return m_windowCapture; }
    bool isCapturing() const override;
    void pickCaptureWindow() override;
    // The web page over the lowest audience display; none: pages are not shown.
    void setWebPageHost(std::unique_ptr<WebPageOverlay> host);
    WebPageOverlay* webPageHost() const { return m_webPageHost.get(); }
    void reloadWebPage();

    // MARK: caption routing, broadcast window and NDI
    // The caption-only outputs' words (as the state on air decides them), the
    // broadcast window and the NDI source.
    CaptionRouting& captions() const { return *m_captions; }
    // The view of a display in the broadcast role; none otherwise.
    BroadcastOutputView* broadcastView(quint32 displayID) const;
    // Every broadcast display, its stored configuration, the broadcast window and NDI.
    void setBroadcastStyle(const BroadcastStyle& style) override;
    bool isNDIRunning() const { return m_captions->isNDIRunning(); }
    std::optional<NDIError> startNDI(const BroadcastStyle& style) override { return m_captions->startNDI(style); }
    void stopNDI() override { m_captions->stopNDI(); }
    bool isBroadcastWindowOpen() const { return m_captions->isBroadcastWindowOpen(); }
    void showBroadcastWindow(const BroadcastStyle& style) override { m_captions->showBroadcastWindow(style); }
    void hideBroadcastWindow() override { m_captions->hideBroadcastWindow(); }

private:
    QList<BroadcastOutputView*> broadcastViews() const;

    std::unique_ptr<CaptionRouting> m_captions;
    // MARK: end of caption routing, broadcast window and NDI

private:
    struct DisplayOutput {
        Role role = Role::audience;
        std::unique_ptr<OutputWindow> window;
        std::unique_ptr<AudienceDisplayView> audience;
        std::unique_ptr<StageDisplayView> stage;
        std::unique_ptr<BroadcastOutputView> broadcast;
    };

    void openWindow(const DisplayScreen& screen, const Configuration& configuration);
    void closeWindow(quint32 displayID);
    void refreshWindow(DisplayOutput& output, const DisplayScreen& screen, const Configuration& configuration);
    void placeItem(OutputWindow& window, QQuickItem* item);
    void retire(DisplayOutput output);
    void updateAudioOutput();
    void updateWebPage(bool animated);
    void updateStageView(StageDisplayView& view, quint32 displayID);
    bool pointerIsOver(const QRect& frame) const;

    std::unique_ptr<DisplayProvider> m_displays;
    std::unique_ptr<OutputViewFactory> m_viewFactory;
    std::unique_ptr<DisplaySleepBlocker> m_sleepBlocker;
    MainThreadWatchdog& m_watchdog;
    CursorConcealer& m_concealer;

    std::map<quint32, DisplayOutput> m_outputs;
    std::map<quint32, Configuration> m_configurations;
    OutputState m_state;
    std::optional<QString> m_audioOutputDeviceUID;
    std::optional<QImage> m_logo;
    double m_crossfadeDuration = 0.4;
    SlideTheme m_shareTheme = SlideTheme::sanctuary();
    StagePanels m_stagePanels;
    // For a stage display whose configuration names no layout: one value, so
    // that it never reads as a new layout.
    StageLayout m_defaultStageLayout = StageLayout::leader();

    std::optional<quint32> m_webPageHostDisplay;

    std::unique_ptr<OutputWindow> m_shareWindow;
    std::unique_ptr<AudienceDisplayView> m_shareView;

    struct StillViewer {
        QPointer<QObject> owner;
        std::function<double()> stillPixelSize;
    };
    std::vector<StillViewer> m_stillViewers;

    // MARK: frame relay and playback meter
    std::shared_ptr<FrameRelay> m_frameRelay;
    std::unique_ptr<PlaybackMeter> m_playbackMeter;
    bool m_measuresPlayback = false;

    // Closed outputs wait here for the event loop to destroy them.
    std::vector<DisplayOutput> m_retired;

    WindowCapture* m_windowCapture = nullptr;
    std::unique_ptr<WebPageOverlay> m_webPageHost;
};

} // namespace vesperon
