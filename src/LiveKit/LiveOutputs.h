#pragma once

#include "OutputConfiguration.h"

#include <RenderKit/BroadcastStyle.h>
#include <RenderKit/NDIError.h>
#include <RenderKit/PlaybackReading.h>
#include <SongKit/Values/MediaCue.h>

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace vesperon {

struct OutputState;
struct SlideTheme;

// The outputs as the live controller drives them: every output window, the
// share and broadcast windows, NDI and the web-page host. The output window
// controller implements it; the live controller owns the one instance and is
// the only caller, so that nothing else decides what is on air. Main thread only.
//
// The callbacks are raised by the outputs on the main thread; the live
// controller installs them at construction.
class LiveOutputs {
public:
    virtual ~LiveOutputs() = default;

    // The one path of the on-air picture: every open output takes it.
    // animated: audience views, share view and mirror crossfade to it.
    virtual void apply(const OutputState& state, bool animated) = 0;
    // Crossfade length of the audience outputs, in seconds.
    virtual void setCrossfadeDuration(double seconds) = 0;
    // How every audience output and the share view draw slides from now on.
    virtual void setTheme(const SlideTheme& theme) = 0;

    // Output windows on the displays.
    // Stores the display's configuration, replacing any earlier one, and opens,
    // refreshes or closes its window to match.
    virtual void configure(const OutputConfiguration& configuration) = 0;
    virtual void removeOutput(quint32 displayID) = 0;
    // Closes every display window and forgets every configuration.
    virtual void removeAllOutputs() = 0;
    virtual bool hasOpenOutputs() const = 0;
    // The connected displays, primary first.
    virtual QList<AvailableScreen> availableScreens() const = 0;

    // Media transport of the media on air.
    // (current time, duration) in seconds; none without a playing item of finite length.
    struct PlaybackPosition {
        double currentSeconds = 0;
        double durationSeconds = 0;
    };
    virtual std::optional<PlaybackPosition> mediaPlaybackPosition() const = 0;
    virtual bool isMediaPlaying() const = 0;
    // Attaches the frame relay to the player that now feeds the outputs.
    virtual void refreshFrameSource() = 0;
    // Loads a medium before it goes on air, so TAKE shows it without a gap.
    virtual void prewarm(const QUrl& url) = 0;

    // MARK: media transport and the captured window
    // Every command reaches the audience views in ascending display order, then
    // the share view; every answer comes from the view that feeds the sound.
    // Mute, volume and fit act on what is heard and seen: the foreground medium
    // while one is on air, else the background.
    virtual bool hasPlaybackTarget() const = 0;
    virtual void pauseMedia() = 0;
    // Views showing black stay paused.
    virtual void resumeMedia() = 0;
    virtual void restartMedia() = 0;
    virtual void seekMedia(double seconds) = 0;
    virtual void setMediaMuted(bool muted) = 0;
    virtual void setMediaVolume(double volume) = 0;
    virtual void setMediaFit(MediaCue::Fit fit) = 0;
    // Without a view or medium: muted, full volume, fitted.
    virtual bool mediaIsMuted() const = 0;
    virtual double mediaVolume() const = 0;
    virtual MediaCue::Fit mediaFit() const = 0;
    // The program's one window capture: whether a window is being captured,
    // and the operator's choice of a window to capture.
    virtual bool isCapturing() const = 0;
    virtual void pickCaptureWindow() = 0;
    // Told on the main thread when the captured window went away by itself.
    std::function<void()> onCaptureEnded;

    // MARK: share and broadcast windows, NDI, sound and the playback meter
    // Opens the share window with the theme, or restyles and fronts the open one.
    virtual void showShareWindow(const SlideTheme& theme) = 0;
    // Closes it from the program's side; onShareWindowClosed is not raised.
    virtual void hideShareWindow() = 0;
    // Opens the broadcast window with the style, or restyles and fronts the open one.
    virtual void showBroadcastWindow(const BroadcastStyle& style) = 0;
    // Closes it from the program's side; onBroadcastWindowClosed is not raised.
    virtual void hideBroadcastWindow() = 0;
    // Restyles the broadcast displays, the broadcast window and the NDI picture.
    virtual void setBroadcastStyle(const BroadcastStyle& style) = 0;
    // None when sending started or was already running; the runtime's loading
    // error otherwise. Failures of a running sender arrive through onNDIFailed.
    virtual std::optional<NDIError> startNDI(const BroadcastStyle& style) = 0;
    virtual void stopNDI() = 0;

    // The web-page host: the page to load (none unloads it), and fast
    // snapshots while the page is live or staged.
    virtual void setWebPage(const std::optional<QUrl>& url) = 0;
    virtual void setWebPageSnapshotting(bool fast) = 0;

    // MARK: playback meter
    // On: the meter measures the player that feeds the outputs and reports
    // once a second through onPlaybackReading. Off: it stops. Whenever a
    // measurement ends (switched off, the player went away) onPlaybackReading
    // gets none, so no stale reading stands for what is on air.
    virtual void setMeasuresPlayback(bool measures) { Q_UNUSED(measures); }
    std::function<void(const std::optional<PlaybackReading>& reading)> onPlaybackReading;

    // MARK: settings window: sound device and logo
    // Routes the media sound of every output to the device (none: the system
    // default). Outputs without sound ignore it.
    virtual void setAudioOutputDeviceUID(const std::optional<QString>& uid) {}
    // The picture the audience views show while the state asks for the logo;
    // none keeps the logo hidden.
    virtual void setLogo(const std::optional<QImage>& image) {}

    std::function<void()> onMainThreadRecovered;
    std::function<void()> onMediaEndedRequestingBlack;
    std::function<void(quint32 displayID)> onRequestStop;
    // The window manager closed the display's window (Alt+F4, the task bar);
    // the window stays until the display's output is removed.
    std::function<void(quint32 displayID)> onWindowClosed;
    std::function<void()> onShareWindowClosed;
    std::function<void()> onBroadcastWindowClosed;
    std::function<void(const NDIError& error)> onNDIFailed;
    std::function<void()> onScreensChanged;
};

} // namespace vesperon
