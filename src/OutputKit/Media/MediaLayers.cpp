/*
 * Shows one media cue at a time on two layers and crossfades between them. setCue() builds the new
 * cue on the layer not in front, fades it in and the old one out, and retireOutgoing() frees the
 * old side once the fade time is over. A moving picture comes from the view's relay, a poster, a
 * seamless loop or a single player, tried in that order. Mute, volume, fit, pause and black act on
 * what is already running. Throughout, players are destroyed before the layers they draw into are
 * cleared.
 */
#include "MediaLayers.h"

#include "MediaPlayback.h"
#include <OutputKit/Outputs/OpacityFade.h>
#include "FrameRelay.h"
#include <OutputKit/Outputs/PictureItem.h>
#include "PosterFrame.h"
#include "SeamlessLoop.h"
#include <OutputKit/Outputs/SlideOutputView.h>
#include "VideoLayer.h"

#include <MediaKit/Playback/LoopDurations.h>
#include <Platform/Processes/MallocArenas.h>
#include <RenderKit/Pictures/StillImageCache.h>

#include <QPointer>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace vesperon {

// Both layers start fully transparent, so nothing shows until setCue() fades one in.
MediaLayers::MediaLayers(Role role, SlideOutputView& view) : m_role(role), m_view(view)
{
    for (int index = 0; index < 2; ++index) {
        auto* layer = new PictureItem(&view);
        layer->setOpacity(0);
        m_layers[index] = layer;
        m_fades[index] = std::make_unique<OpacityFade>(layer);
    }
    m_retireTimer.setSingleShot(true);
    connect(&m_retireTimer, &QTimer::timeout, this, &MediaLayers::retireOutgoing);
}

// Players and loops go first, while the video layers they draw into still exist. The relays are
// held weakly: one that is already gone needs no unsubscribing.
MediaLayers::~MediaLayers()
{
    m_retireTimer.stop();
    m_outgoing.reset();
    m_current.reset();
    m_outgoingLoop.reset();
    m_loop.reset();
    for (int index = 0; index < int(m_layers.size()); ++index) {
        if (const std::shared_ptr<FrameRelay> relay = m_relays[index].lock())
            relay->unsubscribe(m_videoLayers[index]);
    }
}

// The video layer of a slot is kept across cues and made visible again here. It is built anew only
// when the view now asks for another kind, because an existing layer keeps the kind it was created
// with.
VideoLayer* MediaLayers::videoLayer(int index, MediaCue::Fit fit)
{
    PictureItem* layer = m_layers[index];
    const VideoLayer::Kind kind = m_view.videoLayerKind();
    if (m_videoLayers[index] && m_videoLayers[index]->kind() != kind)
        releaseVideoLayer(index);
    if (!m_videoLayers[index])
        m_videoLayers[index] = VideoLayer::create(kind, layer);
    VideoLayer* video = m_videoLayers[index];
    video->setSize(layer->size());
    video->setFit(fit);
    video->setVisible(true);
    return video;
}

// Empties a slot for reuse: posters and other child items are deleted, while the video layer is
// only blanked and hidden. Whatever player draws into the slot must be gone by now.
void MediaLayers::clearLayer(int index)
{
    PictureItem* layer = m_layers[index];
    VideoLayer* video = m_videoLayers[index];
    // A copy of the child list, as deleting a child changes the layer's own list.
    const QList<QQuickItem*> children = layer->childItems();
    for (QQuickItem* child : children) {
        if (child == video)
            continue;
        child->setParentItem(nullptr);
        delete child;
    }
    layer->setImage(QImage());
    if (!video)
        return;
    // The relay remembered at subscription is used, not the view's present one, which may have
    // changed since.
    if (const std::shared_ptr<FrameRelay> relay = m_relays[index].lock())
        relay->unsubscribe(video);
    m_relays[index].reset();
    // The last frame goes too: it would hold its player's buffers.
    video->clearRelayedFrame();
    video->setVisible(false);
}

void MediaLayers::releaseVideoLayer(int index)
{
    clearLayer(index);
    if (VideoLayer* video = m_videoLayers[index]) {
        video->setParentItem(nullptr);
        delete video;
    }
    m_videoLayers[index] = nullptr;
}

// A seamless loop counts as two players. In a crossfade from a loop to a plain clip this gives 1 +
// 2 = 3.
int MediaLayers::playerCount() const
{
    return (m_current ? 1 : 0) + (m_outgoing ? 1 : 0) + (m_loop ? 2 : 0) + (m_outgoingLoop ? 2 : 0);
}

// The player whose frames can be relayed to other views. Null for a still picture, a poster or
// relayed video, since none of these has a player here.
QMediaPlayer* MediaLayers::framePlayer() const
{
    if (m_current)
        return m_current->player();
    if (m_loop)
        return m_loop->currentPlayer();
    return nullptr;
}

// Builds the present cue again, for instance after the view's source changed. Without a cue it
// does nothing, because setCue() then compares empty with empty.
void MediaLayers::rebuild()
{
    const std::optional<MediaCue> cue = m_cue;
    // Forgotten first, so that the same cue is built anew rather than updated in place.
    m_cue.reset();
    setCue(cue);
}

// Quiets a loop that is fading out but leaves it alive; the caller still owns it until
// retireOutgoing(). With the callback cleared, it can no longer report a front change for a cue
// that has been replaced.
void MediaLayers::retireLoop(std::unique_ptr<SeamlessLoop>& loop)
{
    if (!loop)
        return;
    // Its picture fades out with the layer; it is silent and still meanwhile.
    loop->onFrontChanged = nullptr;
    loop->pause();
    loop->setMuted(true);
}

void MediaLayers::setGeometry(const QSizeF& size)
{
    for (PictureItem* layer : m_layers) {
        layer->setSize(size);
        for (QQuickItem* child : layer->childItems())
            child->setSize(size);
    }
    for (SeamlessLoop* loop : {m_loop.get(), m_outgoingLoop.get()}) {
        if (loop)
            loop->setGeometry(size);
    }
}

// Takes one of three ways: an equal cue does nothing, the same file is updated in place, and
// anything else swaps the layers with a crossfade. An empty cue also swaps, to an empty layer that
// stays transparent.
void MediaLayers::setCue(const std::optional<MediaCue>& cue)
{
    if (cue == m_cue)
        return;
    // The same file with another mute, volume, fit or end behaviour changes on
    // the running player: rebuilding would start the clip again from the beginning.
    // A seamless loop is rebuilt when its cue no longer loops.
    const bool loopStillFits = !m_loop || (cue && cue->endBehavior == MediaCue::EndBehavior::loop);
    // A plain player whose cue is switched to looping also stays in place; no seamless loop is
    // built for it until the cue is rebuilt.
    if (cue && m_cue && cue->url == m_cue->url && loopStillFits) {
        m_cue = cue;
        updateInPlace(*cue);
        return;
    }
    // A pair keeps at most one player fading out: an earlier one still
    // waiting for its fade to end is retired now.
    retireOutgoing();

    m_cue = cue;
    m_outgoing = std::move(m_current);
    m_outgoingLoop = std::move(m_loop);
    m_outgoingLayer = m_front;
    // Cut off from this object, so that the old clip reaching its end during the fade cannot
    // request black over the new cue.
    if (m_outgoing) {
        m_outgoing->supersede();
        m_outgoing->disconnect(this);
    }
    retireLoop(m_outgoingLoop);

    // The slots alternate. With slot 0 in front, slot 0 becomes the outgoing one and slot 1 the
    // new front; the next cue swaps them back.
    m_front = (m_front + 1) % int(m_layers.size());
    PictureItem* layer = m_layers[m_front];
    clearLayer(m_front);
    if (m_role == Role::foreground)
        // A foreground covers the background completely, also around a picture that does not fill the screen.
        layer->setFillColor(cue ? QColor(Qt::black) : QColor(Qt::transparent));

    if (cue) {
        if (cue->kind == MediaCue::Kind::image)
            buildPicture(layer, *cue);
        else
            buildPlayback(layer, *cue);
    }

    // Counts the swaps; updates in place leave it as it is.
    ++m_generation;
    // Seconds to whole milliseconds: 0.5 gives 500, and a negative duration counts as 0. At 0 the
    // old side is retired at once instead of through the timer.
    const int durationMs = int(std::lround(std::max(0.0, m_view.crossfadeDuration()) * 1000));
    m_fades[m_outgoingLayer]->fadeTo(0, durationMs);
    m_fades[m_front]->fadeTo(cue ? 1 : 0, durationMs);
    if (durationMs <= 0)
        retireOutgoing();
    else
        m_retireTimer.start(durationMs);
    emit changed();
}

// Asks for the picture at the view's longer side in device pixels: a view of 1920 by 1080 at ratio
// 2 asks for 3840. Without a window the ratio is taken as 2, and a view without a size still asks
// for at least one point. If no picture comes back, the layer stays empty.
void MediaLayers::buildPicture(PictureItem* layer, const MediaCue& cue)
{
    const double ratio = m_view.window() ? m_view.window()->effectiveDevicePixelRatio() : 2.0;
    const double maxPixelSize = std::max({m_view.width(), m_view.height(), 1.0}) * ratio;
    std::optional<QImage> picture = StillImageCache::image(cue.url, maxPixelSize);
    layer->setFit(cue.fit);
    if (picture) {
        QImage shown = *picture;
        shown.setDevicePixelRatio(ratio);
        layer->setImage(shown);
    }
}

// Chooses where the picture comes from. The order matters: a relaying or poster view must return
// before a player is made, or it would decode the file itself.
void MediaLayers::buildPlayback(PictureItem* layer, const MediaCue& cue)
{
    if (m_view.isRelaying()) {
        // Frames come from the audience view's player: no player, no sound, no end here.
        if (cue.kind == MediaCue::Kind::video) {
            const int index = layer == m_layers[0] ? 0 : 1;
            VideoLayer* relayed = videoLayer(index, cue.fit);
            m_view.mediaSource().relay->subscribe(relayed);
            m_relays[index] = m_view.mediaSource().relay;
        }
        return;
    }
    if (m_view.mediaSource().kind == SlideOutputView::MediaSource::Kind::poster) {
        addPoster(layer, cue);
        return;
    }
    if (buildLoop(layer, cue))
        return;
    VideoLayer* video = nullptr;
    // A cue that is not video plays without a video layer.
    if (cue.kind == MediaCue::Kind::video)
        video = videoLayer(layer == m_layers[0] ? 0 : 1, cue.fit);
    // Audibility and device are set before start(), which is also told whether the output is black
    // at this moment.
    m_current = std::make_unique<MediaPlayback>(cue, video, this);
    m_current->setAudible(m_view.isAudioOutput());
    m_current->setDevice(m_view.audioOutputDeviceUID());
    connect(m_current.get(), &MediaPlayback::endedRequestingBlack, this, &MediaLayers::endedRequestingBlack);
    connect(m_current.get(), &MediaPlayback::playingChanged, this, &MediaLayers::changed);
    connect(m_current.get(), &MediaPlayback::refused, this, &MediaLayers::refused);
    m_current->start(m_black);
}

// The poster is a child of the layer, so clearLayer() deletes it with the slot. It is plain black
// until its picture arrives.
void MediaLayers::addPoster(PictureItem* layer, const MediaCue& cue)
{
    auto* poster = new PictureItem(layer);
    poster->setSize(layer->size());
    poster->setFit(cue.fit);
    poster->setFillColor(Qt::black);
    const QPointer<PictureItem> weakPoster(poster);
    const QPointer<SlideOutputView> view(&m_view);
    const QUrl url = cue.url;
    PosterFrame::load(url, poster, [weakPoster, view, url](const QImage& picture) {
        if (!weakPoster || !view)
            return;
        // A poster that comes after its cue left the screen is dropped.
        const std::optional<MediaCue> background = view->currentCue();
        const std::optional<MediaCue> foreground = view->foregroundCue();
        if ((background && background->url == url) || (foreground && foreground->url == url))
            weakPoster->setImage(picture);
    });
}

// Returns false whenever a seamless loop is not possible, and buildPlayback() then falls back to a
// single player. Only a looping video in the background qualifies, and only if the view smooths
// the seam.
bool MediaLayers::buildLoop(PictureItem* layer, const MediaCue& cue)
{
    if (m_role != Role::background || !m_view.smoothsLoopSeam() || cue.kind != MediaCue::Kind::video ||
        cue.endBehavior != MediaCue::EndBehavior::loop)
        return false;
    // Known from the prewarm when the cue was chosen; the main thread never
    // opens the file itself. Unknown, the clip loops with the player's own seam.
    const std::optional<double> duration = LoopDurations::known(cue.url);
    if (!duration)
        return false;
    SeamlessLoop::Audio audio;
    audio.isMuted = cue.isMuted || !m_view.isAudioOutput();
    audio.volume = cue.volume;
    audio.deviceUID = m_view.audioOutputDeviceUID();
    m_loop = SeamlessLoop::make(cue.url, *duration, layer, m_view.videoLayerKind(), cue.fit, audio);
    if (!m_loop)
        return false;
    m_loop->onFrontChanged = [this] {
        if (m_view.onFrameSourceChanged)
            m_view.onFrameSourceChanged();
    };
    // Remembers that the loop should run even if black holds it now; setBlack(false) starts it
    // then.
    m_loopWantsPlay = true;
    if (!m_black)
        m_loop->start();
    return true;
}

// Neither fades nor swaps layers, so the clip keeps its position.
void MediaLayers::updateInPlace(const MediaCue& cue)
{
    m_layers[m_front]->setFit(cue.fit);
    if (m_current)
        m_current->update(cue);
    if (m_loop) {
        m_loop->setFit(cue.fit);
        m_loop->setVolume(cue.volume);
        m_loop->setMuted(cue.isMuted || !m_view.isAudioOutput());
    }
    emit changed();
}

// Runs from the timer, at the start of the next swap, or at once without a crossfade. Calling it
// with nothing outgoing is harmless: the slot is then -1 and no layer is cleared.
void MediaLayers::retireOutgoing()
{
    m_retireTimer.stop();
    m_outgoing.reset();
    // Before its layer's items go: the players let go of their sinks first.
    m_outgoingLoop.reset();
    if (m_outgoingLayer >= 0 && m_outgoingLayer != m_front)
        clearLayer(m_outgoingLayer);
    m_outgoingLayer = -1;
    MallocArenas::giveBackFreedSoon();
}

// Hides the layers through visibility and leaves opacity to the fades, so a crossfade can go on
// under black.
void MediaLayers::setBlack(bool black)
{
    m_black = black;
    for (PictureItem* layer : m_layers)
        layer->setVisible(!black);
    if (m_current)
        m_current->setHeldForBlack(black);
    if (m_loop) {
        if (black)
            m_loop->pause();
        else if (m_loopWantsPlay)
            m_loop->start();
    }
}

// Clearing the wish to play matters under black: a loop paused then stays paused when black is
// lifted.
void MediaLayers::pause()
{
    if (m_current)
        m_current->pause();
    if (m_loop) {
        m_loopWantsPlay = false;
        m_loop->pause();
    }
}

void MediaLayers::resume()
{
    if (m_current)
        m_current->resume();
    if (m_loop) {
        m_loopWantsPlay = true;
        if (!m_black)
            m_loop->start();
    }
}

// The change is written into the stored cue too, so that rebuild() keeps it and setCue() compares
// with what is really set. Without a cue it is ignored.
void MediaLayers::setMuted(bool muted)
{
    if (!m_cue)
        return;
    m_cue->isMuted = muted;
    if (m_current)
        m_current->setMuted(muted);
    // A loop has a single mute switch, so the cue's mute and the view's audio role are combined:
    // unmuting on a view that is not the audio output leaves it silent.
    if (m_loop)
        m_loop->setMuted(muted || !m_view.isAudioOutput());
}

void MediaLayers::setVolume(double volume)
{
    if (!m_cue)
        return;
    m_cue->volume = volume;
    if (m_current)
        m_current->setVolume(volume);
    if (m_loop)
        m_loop->setVolume(volume);
}

void MediaLayers::setFit(MediaCue::Fit fit)
{
    if (!m_cue)
        return;
    m_cue->fit = fit;
    m_layers[m_front]->setFit(fit);
    if (m_current)
        m_current->setFit(fit);
    if (m_loop)
        m_loop->setFit(fit);
}

// Called when the view gains or loses the audio role. The cue's own mute is kept, so a muted clip
// stays silent on the audio output.
void MediaLayers::applyAudioSettings()
{
    if (m_current)
        m_current->setAudible(m_view.isAudioOutput());
    if (m_loop && m_cue)
        m_loop->setMuted(m_cue->isMuted || !m_view.isAudioOutput());
}

void MediaLayers::applyAudioOutputDevice()
{
    if (m_current)
        m_current->setDevice(m_view.audioOutputDeviceUID());
    if (m_loop)
        m_loop->setDevice(m_view.audioOutputDeviceUID());
}

// Ends everything at once, without a fade. Both slots are cleared after the last player is gone,
// and the timer is stopped so that no retirement follows. The stored cue is kept.
void MediaLayers::stop()
{
    m_retireTimer.stop();
    m_outgoing.reset();
    m_current.reset();
    if (m_loop)
        m_loop->tearDown();
    m_loop.reset();
    m_outgoingLoop.reset();
    // Relayed frames end with the media: their layers leave the relay now.
    for (int index = 0; index < int(m_layers.size()); ++index)
        clearLayer(index);
    m_outgoingLayer = -1;
    emit changed();
}

} // namespace vesperon

#include "moc_MediaLayers.cpp"
