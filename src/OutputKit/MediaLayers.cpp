/*
 * Runs one media pair by swapping two stacked picture items. setCue() moves the current player to
 * the outgoing slot, builds the new picture or player in the other item and starts both fades; the
 * retire timer then calls retireOutgoing(), which drops the old player and empties its item. A cue
 * with the same URL skips all this and goes through updateInPlace(). Mute, volume and fit changes
 * are written into the stored cue as well as passed to the current player, so the next setCue()
 * compares against what is really in effect.
 */
#include "MediaLayers.h"

#include "MediaPlayback.h"
#include "OpacityFade.h"
#include "PictureItem.h"
#include "SlideOutputView.h"
#include "VideoLayer.h"

#include <RenderKit/StillImageCache.h>

#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace vesperon {

namespace {

void removeVideoLayers(PictureItem* layer)
{
    // A copy of the list, because detaching a child changes the item's own list during the loop.
    const QList<QQuickItem*> children = layer->childItems();
    for (QQuickItem* child : children) {
        child->setParentItem(nullptr);
        delete child;
    }
}

} // namespace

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

MediaLayers::~MediaLayers()
{
    m_retireTimer.stop();
    m_outgoing.reset();
    m_current.reset();
}

int MediaLayers::playerCount() const
{
    return (m_current ? 1 : 0) + (m_outgoing ? 1 : 0);
}

void MediaLayers::setGeometry(const QSizeF& size)
{
    for (PictureItem* layer : m_layers) {
        layer->setSize(size);
        // Child items do not follow their parent's size by themselves, so the video item is
        // resized too.
        for (QQuickItem* child : layer->childItems())
            child->setSize(size);
    }
}

void MediaLayers::setCue(const std::optional<MediaCue>& cue)
{
    // Equal cues, two empty ones included, start no fade and leave the generation as it is.
    if (cue == m_cue)
        return;
    // The same file with another mute, volume, fit or end behaviour changes on
    // the running player: rebuilding would start the clip again from the beginning.
    if (cue && m_cue && cue->url == m_cue->url) {
        m_cue = cue;
        updateInPlace(*cue);
        return;
    }
    // A pair keeps at most one player fading out: an earlier one still
    // waiting for its fade to end is retired now.
    retireOutgoing();

    m_cue = cue;
    m_outgoing = std::move(m_current);
    m_outgoingLayer = m_front;
    if (m_outgoing) {
        m_outgoing->supersede();
        // Without this, the end of the old clip could still request black while the new cue is
        // showing.
        m_outgoing->disconnect(this);
    }

    // Flips 0 to 1 and 1 to 0; m_outgoingLayer has already kept the old index.
    m_front = (m_front + 1) % int(m_layers.size());
    PictureItem* layer = m_layers[m_front];
    removeVideoLayers(layer);
    layer->setImage(QImage());
    if (m_role == Role::foreground)
        // A foreground covers the background completely, also around a picture that does not fill the screen.
        layer->setFillColor(cue ? QColor(Qt::black) : QColor(Qt::transparent));

    if (cue) {
        if (cue->kind == MediaCue::Kind::image)
            buildPicture(layer, *cue);
        else
            buildPlayback(layer, *cue);
    }

    ++m_generation;
    // Seconds to whole milliseconds: 0.5 gives 500. A negative duration counts as 0, and 0.0004
    // rounds to 0, which retires the old medium at once instead of starting the timer.
    const int durationMs = int(std::lround(std::max(0.0, m_view.crossfadeDuration()) * 1000));
    m_fades[m_outgoingLayer]->fadeTo(0, durationMs);
    m_fades[m_front]->fadeTo(cue ? 1 : 0, durationMs);
    if (durationMs <= 0)
        retireOutgoing();
    else
        m_retireTimer.start(durationMs);
    emit changed();
}

void MediaLayers::buildPicture(PictureItem* layer, const MediaCue& cue)
{
    const double ratio = m_view.window() ? m_view.window()->effectiveDevicePixelRatio() : 2.0;
    // The longer side in device pixels: a 1920 x 1080 view at ratio 2 asks for 3840. The 1.0 keeps
    // the size above zero before the view has been laid out.
    const double maxPixelSize = std::max({m_view.width(), m_view.height(), 1.0}) * ratio;
    std::optional<QImage> picture = StillImageCache::image(cue.url, maxPixelSize);
    layer->setFit(cue.fit);
    if (picture) {
        // Setting the ratio on a copy leaves the image returned by the cache unchanged. If no
        // image came back, the layer stays empty.
        QImage shown = *picture;
        shown.setDevicePixelRatio(ratio);
        layer->setImage(shown);
    }
}

void MediaLayers::buildPlayback(PictureItem* layer, const MediaCue& cue)
{
    VideoLayer* video = nullptr;
    if (cue.kind == MediaCue::Kind::video) {
        video = VideoLayer::create(m_view.videoLayerKind(), layer);
        video->setSize(layer->size());
        video->setFit(cue.fit);
    }
    // For a cue that is not a video, the playback gets a null layer.
    m_current = std::make_unique<MediaPlayback>(cue, video, this);
    m_current->setAudible(m_view.isAudioOutput());
    m_current->setDevice(m_view.audioOutputDeviceUID());
    connect(m_current.get(), &MediaPlayback::endedRequestingBlack, this, &MediaLayers::endedRequestingBlack);
    connect(m_current.get(), &MediaPlayback::playingChanged, this, &MediaLayers::changed);
    // Started last, once audibility, device and signals are set; during black it is told so from
    // the start.
    m_current->start(m_black);
}

void MediaLayers::updateInPlace(const MediaCue& cue)
{
    m_layers[m_front]->setFit(cue.fit);
    if (m_current)
        m_current->update(cue);
    emit changed();
}

void MediaLayers::retireOutgoing()
{
    m_retireTimer.stop();
    // The player goes before the video item it was given, which is deleted below.
    m_outgoing.reset();
    // The index is -1 when nothing is fading out; the front item is never emptied here.
    if (m_outgoingLayer >= 0 && m_outgoingLayer != m_front) {
        PictureItem* layer = m_layers[m_outgoingLayer];
        removeVideoLayers(layer);
        layer->setImage(QImage());
    }
    m_outgoingLayer = -1;
}

void MediaLayers::setBlack(bool black)
{
    m_black = black;
    // Visibility is separate from opacity, so the fade levels survive a spell of black.
    for (PictureItem* layer : m_layers)
        layer->setVisible(!black);
    if (m_current)
        m_current->setHeldForBlack(black);
}

void MediaLayers::pause()
{
    if (m_current)
        m_current->pause();
}

void MediaLayers::resume()
{
    if (m_current)
        m_current->resume();
}

void MediaLayers::setMuted(bool muted)
{
    if (!m_cue)
        return;
    m_cue->isMuted = muted;
    if (m_current)
        m_current->setMuted(muted);
}

void MediaLayers::setVolume(double volume)
{
    if (!m_cue)
        return;
    m_cue->volume = volume;
    if (m_current)
        m_current->setVolume(volume);
}

void MediaLayers::setFit(MediaCue::Fit fit)
{
    if (!m_cue)
        return;
    m_cue->fit = fit;
    m_layers[m_front]->setFit(fit);
    if (m_current)
        m_current->setFit(fit);
}

void MediaLayers::applyAudioSettings()
{
    if (m_current)
        m_current->setAudible(m_view.isAudioOutput());
}

void MediaLayers::applyAudioOutputDevice()
{
    if (m_current)
        m_current->setDevice(m_view.audioOutputDeviceUID());
}

void MediaLayers::stop()
{
    m_retireTimer.stop();
    m_outgoing.reset();
    m_current.reset();
    m_outgoingLayer = -1;
    emit changed();
}

} // namespace vesperon
