#pragma once

#include <SongKit/Values/MediaCue.h>

#include <QMediaPlayer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>

namespace vesperon {

class FrameRelay;
class MediaPlayback;
class OpacityFade;
class VideoLayer;
class SeamlessLoop;
class PictureItem;
class SlideOutputView;

// One media pair of an output view (the background or the foreground): two
// stacked layers, the one in front showing the current cue. A new cue is built
// in the other layer and the two crossfade. Superseded media is retired at
// once: it goes silent and stops reporting its end the moment it is replaced,
// and a pair never holds more than the current player and the one fading out
// (a change during a fade finishes the earlier one's retirement first). Main thread.
class MediaLayers : public QObject {
    Q_OBJECT

public:
    enum class Role { background, foreground };

    // The two layers become children of the view, stacked above what it already holds.
    MediaLayers(Role role, SlideOutputView& view);
    ~MediaLayers() override;

    Role role() const { return m_role; }
    const std::optional<MediaCue>& cue() const { return m_cue; }

    // Shows the cue (none: nothing), crossfading over the view's crossfade
    // duration. A changed cue of the same file is taken in place.
    void setCue(const std::optional<MediaCue>& cue);

    // The current player; none for a picture, no cue, a seamless loop or relayed frames.
    MediaPlayback* playback() const { return m_current.get(); }
    // The current seamless loop of a looping background, when one plays it.
    SeamlessLoop* loop() const { return m_loop.get(); }
    // The player whose frames this pair shows: the current one, or the loop's front player.
    QMediaPlayer* framePlayer() const;
    // Builds the current cue again for the view's present media source, with the usual crossfade.
    void rebuild();
    // Players alive, the one fading out included.
    int playerCount() const;
    quint64 generation() const { return m_generation; }

    // Black hides both layers and holds the players; leaving black plays what should play.
    void setBlack(bool black);
    void pause();
    void resume();
    void setMuted(bool muted);
    void setVolume(double volume);
    void setFit(MediaCue::Fit fit);
    // The view's audio flag or device changed.
    void applyAudioSettings();
    void applyAudioOutputDevice();
    // Stops and drops every player now (teardown).
    void stop();

    void setGeometry(const QSizeF& size);

signals:
    void endedRequestingBlack();
    // The current cue's file was refused by the media probe and is not played.
    void refused(const QString& message);
    void changed();

private:
    void updateInPlace(const MediaCue& cue);
    void retireOutgoing();
    void buildPicture(PictureItem* layer, const MediaCue& cue);
    void buildPlayback(PictureItem* layer, const MediaCue& cue);
    bool buildLoop(PictureItem* layer, const MediaCue& cue);
    // A black picture of the clip until its poster frame arrives.
    void addPoster(PictureItem* layer, const MediaCue& cue);
    void retireLoop(std::unique_ptr<SeamlessLoop>& loop);
    // The video layer of picture layer `index`, made on first use and kept for
    // the next cues shown there (made again only for another kind of scene graph).
    VideoLayer* videoLayer(int index, MediaCue::Fit fit);
    // Empties picture layer `index`: its posters go, its video layer stays,
    // blank and hidden, unsubscribed from any relay.
    void clearLayer(int index);
    void releaseVideoLayer(int index);

    Role m_role;
    SlideOutputView& m_view;
    std::array<PictureItem*, 2> m_layers{};
    std::array<std::unique_ptr<OpacityFade>, 2> m_fades;
    // Qt 6.4's GStreamer video sink cannot be destroyed without leaking: its
    // renderer element is disposed outside the NULL state ("GStreamer-CRITICAL
    // … in READY instead of NULL"), which skips its clean-up and keeps the
    // frames' buffers, about 50 MB per background change on Mesa. So each
    // picture layer keeps one video layer (and sink) for its life, and a new
    // cue's player draws into it.
    std::array<QPointer<VideoLayer>, 2> m_videoLayers;
    // The relay each video layer is subscribed to, while it shows relayed frames.
    std::array<std::weak_ptr<FrameRelay>, 2> m_relays;
    int m_front = 0;
    std::optional<MediaCue> m_cue;
    std::unique_ptr<MediaPlayback> m_current;
    std::unique_ptr<MediaPlayback> m_outgoing;
    std::unique_ptr<SeamlessLoop> m_loop;
    std::unique_ptr<SeamlessLoop> m_outgoingLoop;
    // What the operator wants of the loop (the transport); black holds it regardless.
    bool m_loopWantsPlay = true;
    int m_outgoingLayer = -1;
    QTimer m_retireTimer;
    quint64 m_generation = 0;
    bool m_black = false;
};

} // namespace vesperon
