#pragma once

#include <LiveKit/Captions/CaptionPolicy.h>
#include <LiveKit/Outputs/LiveOutputs.h>
#include <RenderKit/Outputs/OutputState.h>
#include <RenderKit/Slides/SlideTheme.h>
#include <SongKit/Values/MediaCue.h>

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QMediaPlayer;
class QQuickItem;

namespace vesperon {

class FrameRelay;

// What the output window controller asks of an audience picture: the view on
// an audience display, in the share window and in the control window's
// program mirror. The Qt Quick slide view plugs in through an adapter; tests
// plug in recorders. Main thread only; the callbacks are raised on it.
class AudienceDisplayView {
public:
    virtual ~AudienceDisplayView() = default;

    // The item the controller puts into an output window; it is kept the size
    // of the window. May be null for a view that lives elsewhere (the mirror).
    virtual QQuickItem* item() = 0;

    // Shows the state; media are rebuilt only when the cues changed.
    virtual void apply(const OutputState& state, bool animated) = 0;
    virtual SlideTheme theme() const = 0;
    // A different theme redraws the slide content once, without animation; an
    // equal one does nothing.
    virtual void setTheme(const SlideTheme& theme) = 0;
    virtual void setDisplayID(std::optional<quint32> displayID) = 0;
    // Shows the audience display's picture scaled instead of drawing the slide
    // at its own size (the share window, the program mirror).
    virtual void setShowsAudiencePicture(bool shows) { Q_UNUSED(shows); }
    virtual void setCrossfadeDuration(double seconds) = 0;
    // Routes every player of the view to the device (none: the system default).
    virtual void setAudioOutputDeviceUID(const std::optional<QString>& uid) = 0;
    // Only the audio-output view's players may sound; a change re-applies the
    // mute and volume of its players.
    virtual bool isAudioOutput() const = 0;
    virtual void setAudioOutput(bool isAudioOutput) = 0;
    // The hover stop button.
    virtual void setShowsEscapeControl(bool shows) = 0;
    virtual void pauseBackground() = 0;
    virtual void tearDownBackgroundMedia() = 0;

    // MARK: caption band and logo
    // Which output the view serves: the caption policy decides from each state
    // what its caption band shows. The same output again changes nothing.
    virtual void setCaptionOutput(CaptionOutput output) = 0;
    // The band's text as now drawn from the state; "" while it is hidden.
    virtual QString captionBand() const = 0;
    // Shown while the state asks for the logo; a null image keeps it hidden.
    virtual void setLogoImage(const QImage& image) = 0;

    // Of the foreground player, else the background one.
    virtual std::optional<LiveOutputs::PlaybackPosition> playbackPosition() const = 0;
    virtual bool isPlaying() const = 0;

    // MARK: frame relay
    // The player whose frames stand for the view (foreground, else background,
    // else the front of a seamless loop); none without one or while relaying.
    virtual QMediaPlayer* frameSourcePlayer() const { return nullptr; }
    // Shows the frames of that relay instead of decoding video itself while
    // the relay has a source; none: decodes again.
    virtual void setFrameRelay(std::shared_ptr<FrameRelay> relay) { Q_UNUSED(relay); }
    // MARK: media transport
    // Each acts on the foreground medium while one is shown, else on the
    // background; pauseBackground() above pauses both.
    struct AudioState {
        bool isMuted = false;
        float volume = 1;
        bool isAudioOutput = false;
        bool operator==(const AudioState&) const = default;
    };
    // Plays what the operator paused again; nothing while the view shows black.
    virtual void resumeMedia() = 0;
    // From the start; plays unless the view shows black.
    virtual void restartMedia() = 0;
    // Keeps the play state.
    virtual void seekMedia(double seconds) = 0;
    virtual void setMediaMuted(bool muted) = 0;
    virtual void setMediaVolume(double volume) = 0;
    virtual void setMediaFit(MediaCue::Fit fit) = 0;
    // The foreground cue, else the background cue, as now shown.
    virtual std::optional<MediaCue> mediaCue() const = 0;
    // Of the player that is heard; none without one.
    virtual std::optional<AudioState> audioState() const = 0;
    virtual bool hasPlayableMedia() const = 0;
    // The longer side of the view in device pixels, for decoding stills ahead.
    virtual double stillPixelSize() const = 0;

    std::function<void()> onMediaEndedRequestingBlack;
    // The media probe refused a cue's file, which is not played; the message is for the operator.
    std::function<void(const QString& message)> onMediaRefused;
    // The player whose frames represent the view changed.
    std::function<void()> onFrameSourceChanged;
    std::function<void()> onRequestStop;
};

} // namespace vesperon
