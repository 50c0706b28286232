#pragma once

#include <RenderKit/Outputs/PlaybackReading.h>
#include <SongKit/Values/MediaCue.h>

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace vesperon {

// The media the outputs play: the transport of the medium on air, prewarming,
// the playback meter, the sound device and the one window capture. Every
// command reaches the audience views in ascending display order, then the
// share view; every answer comes from the view that feeds the sound. Mute,
// volume and fit act on what is heard and seen: the foreground medium while
// one is on air, else the background. Main thread only; the callbacks are
// raised on it and installed by the live controller.
class OutputTransport {
public:
    virtual ~OutputTransport() = default;

    // (current time, duration) in seconds; none without a playing item of finite length.
    struct PlaybackPosition {
        double currentSeconds = 0;
        double durationSeconds = 0;
    };
    virtual std::optional<PlaybackPosition> mediaPlaybackPosition() const = 0;
    virtual bool isMediaPlaying() const = 0;
    // Loads a medium before it goes on air, so TAKE shows it without a gap.
    virtual void prewarm(const QUrl& url) = 0;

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

    // On: the meter measures the player that feeds the outputs and reports
    // once a second through onPlaybackReading. Off: it stops. Whenever a
    // measurement ends (switched off, the player went away) onPlaybackReading
    // gets none, so no stale reading stands for what is on air.
    virtual void setMeasuresPlayback(bool measures) = 0;
    // Routes the media sound of every output to the device (none: the system
    // default). Outputs without sound ignore it.
    virtual void setAudioOutputDeviceUID(const std::optional<QString>& uid) = 0;

    // The captured window went away by itself.
    std::function<void()> onCaptureEnded;
    std::function<void(const std::optional<PlaybackReading>& reading)> onPlaybackReading;
    std::function<void()> onMediaEndedRequestingBlack;
    // A medium sent to the outputs was refused by the media probe and is not
    // played (each audience view tells it); the message is for the operator.
    std::function<void(const QString& message)> onMediaRefused;
};

} // namespace vesperon
