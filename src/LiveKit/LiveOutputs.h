#pragma once

#include "OutputConfiguration.h"

#include <RenderKit/BroadcastStyle.h>
#include <RenderKit/NDIError.h>
#include <RenderKit/PlaybackReading.h>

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
    // The device the audience views play video sound on; none is the system default.
    virtual void setAudioOutputDeviceUID(const std::optional<QString>& uid) = 0;
    // Runs the playback meter on the video on air; its readings arrive
    // through onPlaybackReading while it runs.
    virtual void setMeasuresPlayback(bool measures) = 0;
    std::function<void(const PlaybackReading& reading)> onPlaybackReading;

    // The web-page host: the page to load (none unloads it), and fast
    // snapshots while the page is live or staged.
    virtual void setWebPage(const std::optional<QUrl>& url) = 0;
    virtual void setWebPageSnapshotting(bool fast) = 0;

    std::function<void()> onMainThreadRecovered;
    std::function<void()> onMediaEndedRequestingBlack;
    std::function<void(quint32 displayID)> onRequestStop;
    std::function<void()> onShareWindowClosed;
    std::function<void()> onBroadcastWindowClosed;
    std::function<void(const NDIError& error)> onNDIFailed;
    std::function<void()> onScreensChanged;
};

} // namespace vesperon
