#pragma once

#include <SongKit/Values/MediaCue.h>

#include <QObject>
#include <QMediaPlayer>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>

namespace vesperon {

class MediaPlayback;
class OpacityFade;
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

    Role m_role;
    SlideOutputView& m_view;
    std::array<PictureItem*, 2> m_layers{};
    std::array<std::unique_ptr<OpacityFade>, 2> m_fades;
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
