#pragma once

#include <OutputKit/Media/VideoLayer.h>

#include <LiveKit/Captions/CaptionPolicy.h>

#include <RenderKit/Clock/ClockOverlay.h>
#include <RenderKit/Clock/MessageOverlay.h>
#include <RenderKit/Captions/CaptionOverlay.h>
#include <RenderKit/Outputs/OutputState.h>
#include <RenderKit/Outputs/ProgramRenderer.h>
#include <RenderKit/Slides/SlideTheme.h>

#include <SongKit/Values/MediaCue.h>

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QMediaPlayer;

namespace vesperon {

class FrameRelay;
class MediaLayers;
class OpacityFade;
class OutputEscapeButton;
class PictureItem;
class SeamlessLoop;
class WindowCaptureFeed;

// The picture the congregation sees, as the root item of a Qt Quick scene: a
// host (the full-screen audience window, the 960 by 540 share window, the
// control window's program mirror) puts it into any QQuickWindow, sizes it, and
// calls apply() with every new OutputState. Bottom to top it stacks the
// background media pair, the foreground media pair, the window capture, the
// slide content pair, the notice, the caption band, the clock, the logo and the
// stop button, each an item of its own.
//
// What it guarantees: a state equal to the last one costs almost nothing (media
// is rebuilt only when a cue changed, the slide is drawn only when the visible
// slide or black changed, overlays only when their own picture changed); slide
// changes and media changes crossfade with animators (OpacityFade: on a GPU's
// render thread; with the software scene graph on the main thread, where a
// busy main thread holds a running fade and the video frames); superseded
// media is stopped and can neither sound nor end the live picture; only the
// view flagged as the audio output is ever heard. Slides are drawn at the
// window's device pixels, by the program renderer on its own thread: the new
// slide fades in on the first frame after its picture arrived, and views
// showing the same picture share it. The state's next slide is drawn ahead, so
// stepping to it only hands its picture over.
//
// Lives on the main thread; every method is called there and none blocks.
class SlideOutputView : public QQuickItem {
    Q_OBJECT

public:
    // How video and audio cues are shown; pictures are always loaded by the view.
    struct MediaSource {
        enum class Kind { decoding, poster, relayed };
        Kind kind = Kind::decoding;
        // The relay whose frames a relayed view shows.
        std::shared_ptr<FrameRelay> relay;

        bool operator==(const MediaSource&) const = default;

        static MediaSource decoding() { return {}; }
        static MediaSource poster() { return {Kind::poster, nullptr}; }
        static MediaSource relayed(std::shared_ptr<FrameRelay> relay) { return {Kind::relayed, std::move(relay)}; }
    };

    struct PlaybackPosition {
        double currentSeconds = 0;
        double durationSeconds = 0;
        bool operator==(const PlaybackPosition&) const = default;
    };

    struct AudioState {
        bool isMuted = false;
        float volume = 1;
        bool isAudioOutput = false;
        bool operator==(const AudioState&) const = default;
    };

    explicit SlideOutputView(const SlideTheme& theme = SlideTheme::sanctuary(), QQuickItem* parent = nullptr);
    ~SlideOutputView() override;

    // Shows a new state; animated: the slide, the capture, the logo and changed
    // media crossfade over crossfadeDuration.
    void apply(const OutputState& state, bool animated);
    const OutputState& state() const { return m_state; }

    const SlideTheme& theme() const { return m_theme; }
    // A different theme redraws the slide without animation.
    void setTheme(const SlideTheme& theme);

    // Which output the view serves; the caption policy draws its caption band
    // from the state for that output (only an audience display has one).
    CaptionOutput captionOutput() const { return m_captionOutput; }
    void setCaptionOutput(CaptionOutput output);
    // The band's text as drawn from the state now; "" while it is hidden.
    const QString& captionBand() const { return m_caption.text(); }

    // Shown while the state asks for the logo; a null image keeps it hidden.
    const QImage& logoImage() const { return m_logoImage; }
    void setLogoImage(const QImage& image);

    // Length of every fade of the view; 0.4 s unless the host says otherwise.
    double crossfadeDuration() const { return m_crossfadeDuration; }
    void setCrossfadeDuration(double seconds);

    // Looping background videos of two seconds or more play through the
    // two-player seamless loop; takes effect with the next background built.
    bool smoothsLoopSeam() const { return m_smoothsLoopSeam; }
    void setSmoothsLoopSeam(bool smooths) { m_smoothsLoopSeam = smooths; }

    // A view that has shown nothing yet (an output host that replaced a lost
    // one) puts its first slide picture on the screen before it builds its
    // media: starting a player holds the main thread, and the slide would
    // wait behind it. The media comes once that picture was presented, or
    // after a second without one; the transport meanwhile is kept for it.
    void holdMediaUntilFirstPicture();
    bool holdsMedia() const { return m_holdsMedia; }

    // The display the view is shown on; only audience windows set it, and only
    // then does the view hide the pointer. A view with a display draws the
    // audience's picture and tells the program renderer its size.
    std::optional<std::uint32_t> displayID() const { return m_displayID; }
    void setDisplayID(std::optional<std::uint32_t> display);

    // Shows the audience's picture, fitted into the view, instead of drawing
    // the slide again at its own size (the program mirror, the share window):
    // a slide change is then drawn once for all of them. Without an audience
    // view the slide is drawn at the view's own size.
    bool showsAudiencePicture() const { return m_showsAudiencePicture; }
    void setShowsAudiencePicture(bool shows);

    // How media is obtained: decoding its own players (the audience windows,
    // the share window), relayed frames of the audience view's player through
    // a frame relay (the program mirror), or one still frame per video
    // (poster). A relayed source whose relay has no source decodes, and the
    // media is rebuilt when the relay gains or loses its source.
    const MediaSource& mediaSource() const { return m_mediaSource; }
    void setMediaSource(const MediaSource& source);
    // Relayed, and the relay has a source.
    bool isRelaying() const;
    // Builds both media pairs again when the mode or the relaying changed
    // since they were built; waits for a width above 1 before it does.
    void rebuildMediaIfNeeded();
    bool needsMediaRebuild() const { return m_needsMediaRebuild; }

    // Only the audio output view's players may sound; changing it moves the
    // sound without restarting playback.
    bool isAudioOutput() const { return m_isAudioOutput; }
    void setIsAudioOutput(bool isAudioOutput);

    // The output device's identifier; none: the system's default output.
    const std::optional<QString>& audioOutputDeviceUID() const { return m_audioOutputDeviceUID; }
    void setAudioOutputDeviceUID(const std::optional<QString>& uid);
    // Every player takes the device again (a device that is gone: the default).
    void applyAudioOutputDevice();
    // Every player's mute again from its cue and isAudioOutput.
    void applyAudioSettings();

    // The stop button in the top-right corner; enabling it while the pointer
    // is over the view shows the pointer, so the operator can reach the button.
    bool showsEscapeControl() const;
    void setShowsEscapeControl(bool shows);
    // The plate's current opacity (0 while disabled).
    double escapeControlOpacity() const;

    // Where the captured window's frames come from; none shows nothing.
    void setCaptureFeed(WindowCaptureFeed* feed);
    bool isShowingCapture() const { return m_isShowingCapture; }

    // Stops the background media and the capture subscription (a host that
    // keeps a view it no longer shows); the foreground is not touched.
    void teardown();

    // Transport. The target is the foreground player while there is one,
    // else the background player.
    // Pauses every player; leaving black later does not play them again.
    void pauseBackground();
    // Plays every player again; nothing while black.
    void resumeBackground();
    // The target from the start; it plays unless black.
    void restartMedia();
    // The target to that time; its play state stays.
    void seekMedia(double seconds);
    // Mute and volume of what is heard: the foreground cue while one is on
    // air, else the background cue (kept for later states with the same cue).
    void setMuted(bool muted);
    void setVolume(double volume);
    // The fit of the foreground while there is one, else of the background.
    void setFit(MediaCue::Fit fit);

    // (position, duration) of the target; none without one or without a known, finite length.
    std::optional<PlaybackPosition> playbackPosition() const;
    bool isMediaPlaying() const;
    std::optional<AudioState> audioState() const;
    bool hasPlayableMedia() const;
    std::optional<MediaCue> currentMediaCue() const;
    // The player that feeds the pictures: foreground, else background, else the
    // front player of the background's seamless loop; none while relaying.
    QMediaPlayer* frameSourcePlayer() const;
    // The background's seamless loop, while one plays.
    SeamlessLoop* seamlessLoop() const;

    // The cues now shown (with the transport's mute, volume and fit).
    std::optional<MediaCue> currentCue() const;
    std::optional<MediaCue> foregroundCue() const;
    // Players alive: the current ones and those still fading out.
    int playerCount() const;
    // Media changes so far (background and foreground together).
    quint64 mediaGeneration() const { return m_mediaGeneration; }
    // How many slide pictures the view asked for (the program renderer draws
    // them off the main thread, and once for views that show the same one);
    // the size of the last.
    quint64 contentRenderCount() const { return m_contentRenderCount; }
    QSizeF renderedSize() const { return m_renderedSize; }
    // The state's slide picture is still being drawn: what the window shows is
    // the previous one until contentRendered().
    bool awaitsPicture() const { return m_awaitsPicture; }
    // The slide picture in front (shown, or fading in); null while none.
    QImage contentPicture() const;

    // A picture shown over everything the view draws, fitted on black; a null
    // one takes it away. The program mirror shows through it what the
    // audience still sees of an earlier run, until this run's own picture.
    void setCoverPicture(const QImage& picture);
    const QImage& coverPicture() const;
    // How many times each overlay was drawn.
    quint64 overlayDrawCount() const { return m_overlayDrawCount; }
    // The video layer kind this view uses in its window.
    VideoLayer::Kind videoLayerKind() const;

    // Told whenever another player comes to feed the pictures (a new cue, a
    // rebuild once the view has its size, a seamless loop's next pass, the
    // media stopped), whether or not an apply() caused it.
    std::function<void()> onFrameSourceChanged;
    // The stop button was clicked.
    std::function<void()> onRequestStop;
    // Media whose end behaviour is black played to its end.
    std::function<void()> onMediaEndedRequestingBlack;
    // The media probe refused the file of a background or foreground cue,
    // which is not played; the message is for the operator.
    std::function<void(const QString& message)> onMediaRefused;

signals:
    // A new slide picture went into the content pair (a slide's picture comes
    // from the program renderer, so after apply() returned).
    void contentRendered();
    // A player started or stopped playing, or media changed.
    void mediaStateChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void setUpItems();
    void layoutItems();
    void redrawContent(bool animated);
    // The key of `slide`'s picture as this view draws it now.
    SlidePictureKey pictureKey(const std::shared_ptr<const Slide>& slide) const;
    void prewarmNext();
    void audienceSizeChanged();
    ProgramRenderer::PictureSize ownPictureSize() const;
    void showContent(const QImage& picture, bool animated);
    void setShowsCapture(bool show, bool animated);
    void updateClock();
    void clockTick();
    void updateNotice();
    void updateCaption();
    void drawCaption();
    void drawEscapeButton();
    void updateLogo(bool animated);
    void setBlack(bool black);
    MediaLayers* transportLayers() const;
    // Raises onFrameSourceChanged when frameSourcePlayer() is not the one last told of.
    void announceFrameSource();
    void releaseMedia();
    void forgetHeldTransport();
    double pixelRatio() const;
    int fadeMs(bool animated) const;

    SlideTheme m_theme;
    OutputState m_state = OutputState::empty;
    CaptionOutput m_captionOutput = CaptionOutput::audienceDisplay;
    QImage m_logoImage;
    double m_crossfadeDuration = 0.4;
    bool m_smoothsLoopSeam = false;
    std::optional<std::uint32_t> m_displayID;
    bool m_showsAudiencePicture = false;
    // The pixel size and ratio of the last picture asked for.
    QSize m_requestedPixels;
    double m_requestedRatio = 1;
    MediaSource m_mediaSource;
    std::optional<MediaSource::Kind> m_builtSource;
    bool m_wasRelaying = false;
    bool m_needsMediaRebuild = false;
    bool m_isAudioOutput = false;
    std::optional<QString> m_audioOutputDeviceUID;

    std::unique_ptr<MediaLayers> m_background;
    std::unique_ptr<MediaLayers> m_foreground;
    quint64 m_mediaGeneration = 0;
    QPointer<QMediaPlayer> m_announcedFrameSource;
    bool m_holdsMedia = false;
    QTimer m_mediaHoldTimer;
    QMetaObject::Connection m_presentWatch;
    // What the transport asked for while the media was held.
    std::optional<bool> m_heldMuted;
    std::optional<double> m_heldVolume;
    std::optional<MediaCue::Fit> m_heldFit;
    std::optional<double> m_heldSeek;
    std::optional<bool> m_heldPaused;

    PictureItem* m_captureItem = nullptr;
    std::unique_ptr<OpacityFade> m_captureFade;
    QPointer<QObject> m_captureFeedOwner;
    WindowCaptureFeed* m_captureFeed = nullptr;
    bool m_isShowingCapture = false;

    std::array<PictureItem*, 2> m_contentItems{};
    std::array<std::unique_ptr<OpacityFade>, 2> m_contentFades;
    int m_frontContentIndex = 0;
    QSizeF m_renderedSize;
    quint64 m_contentRenderCount = 0;
    bool m_awaitsPicture = false;

    PictureItem* m_noticeItem = nullptr;
    PictureItem* m_captionItem = nullptr;
    PictureItem* m_clockItem = nullptr;
    PictureItem* m_logoItem = nullptr;
    PictureItem* m_coverItem = nullptr;
    std::unique_ptr<OpacityFade> m_logoFade;
    PictureItem* m_escapeItem = nullptr;
    MessageOverlay m_notice;
    CaptionOverlay m_caption;
    QString m_drawnCaption;
    bool m_captionDrawn = false;
    ClockOverlay m_clock;
    QTimer m_clockTimer;
    QSizeF m_overlaySize;
    quint64 m_overlayDrawCount = 0;

    OutputEscapeButton* m_escapeButton = nullptr;
    bool m_pointerInside = false;
    bool m_concealsPointer = false;
};

} // namespace vesperon
