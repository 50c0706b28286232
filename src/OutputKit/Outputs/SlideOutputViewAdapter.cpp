/*
 * Stands between the output window controller and a SlideOutputView: calls go down to the view,
 * and the view's callbacks come back up through the adapter's own. Much of it hands a call
 * straight on. The rest turns an optional relay into a media source, rebuilds position and audio
 * state in the interface's types, and works out a still size from the view's size. The view is
 * made in the constructor and kept until the adapter dies, so the methods use it without a null
 * check. The factory passes one capture feed to the audience and stage views it makes.
 */
#include "SlideOutputViewAdapter.h"

#include "SlideOutputView.h"
#include <OutputKit/Stage/StageOutputView.h>

#include <QQuickWindow>

#include <algorithm>

namespace vesperon {

SlideOutputViewAdapter::SlideOutputViewAdapter(const SlideTheme& theme, WindowCaptureFeed* capture)
    : m_view(std::make_unique<SlideOutputView>(theme))
{
    m_view->setCaptureFeed(capture);
    // The adapter's callback is looked up when the event fires, not here, so it can be set or
    // replaced after construction, and an unset one is skipped.
    m_view->onRequestStop = [this] {
        if (onRequestStop)
            onRequestStop();
    };
    m_view->onFrameSourceChanged = [this] {
        if (onFrameSourceChanged)
            onFrameSourceChanged();
    };
    m_view->onMediaEndedRequestingBlack = [this] {
        if (onMediaEndedRequestingBlack)
            onMediaEndedRequestingBlack();
    };
    m_view->onMediaRefused = [this](const QString& message) {
        if (onMediaRefused)
            onMediaRefused(message);
    };
}

SlideOutputViewAdapter::~SlideOutputViewAdapter()
{
    // The lambdas hold this, and m_view, being a member, is destroyed only after this body.
    // Cleared here, none of them can run while the adapter is going away.
    m_view->onRequestStop = nullptr;
    m_view->onFrameSourceChanged = nullptr;
    m_view->onMediaEndedRequestingBlack = nullptr;
    m_view->onMediaRefused = nullptr;
}

QMediaPlayer* SlideOutputViewAdapter::frameSourcePlayer() const
{
    return m_view->frameSourcePlayer();
}

void SlideOutputViewAdapter::setFrameRelay(std::shared_ptr<FrameRelay> relay)
{
    // A null relay selects the decoding source. The test is made before the move, so relay is
    // emptied only on the branch that uses it.
    m_view->setMediaSource(relay ? SlideOutputView::MediaSource::relayed(std::move(relay))
                                 : SlideOutputView::MediaSource::decoding());
}

QQuickItem* SlideOutputViewAdapter::item()
{
    // The pointer is lent: the adapter still owns the view, so it is valid only as long as the
    // adapter.
    return m_view.get();
}

void SlideOutputViewAdapter::apply(const OutputState& state, bool animated)
{
    m_view->apply(state, animated);
}

SlideTheme SlideOutputViewAdapter::theme() const
{
    return m_view->theme();
}

void SlideOutputViewAdapter::setTheme(const SlideTheme& theme)
{
    m_view->setTheme(theme);
}

void SlideOutputViewAdapter::setDisplayID(std::optional<quint32> displayID)
{
    m_view->setDisplayID(displayID);
}

void SlideOutputViewAdapter::setShowsAudiencePicture(bool shows)
{
    m_view->setShowsAudiencePicture(shows);
}

void SlideOutputViewAdapter::setCrossfadeDuration(double seconds)
{
    m_view->setCrossfadeDuration(seconds);
}

void SlideOutputViewAdapter::setAudioOutputDeviceUID(const std::optional<QString>& uid)
{
    m_view->setAudioOutputDeviceUID(uid);
}

bool SlideOutputViewAdapter::isAudioOutput() const
{
    return m_view->isAudioOutput();
}

void SlideOutputViewAdapter::setAudioOutput(bool isAudioOutput)
{
    m_view->setIsAudioOutput(isAudioOutput);
}

void SlideOutputViewAdapter::setShowsEscapeControl(bool shows)
{
    m_view->setShowsEscapeControl(shows);
}

void SlideOutputViewAdapter::pauseBackground()
{
    m_view->pauseBackground();
}

void SlideOutputViewAdapter::tearDownBackgroundMedia()
{
    // Only the media goes: m_view is kept, so item() returns the same pointer afterwards.
    m_view->teardown();
}

std::optional<LiveOutputs::PlaybackPosition> SlideOutputViewAdapter::playbackPosition() const
{
    const std::optional<SlideOutputView::PlaybackPosition> position = m_view->playbackPosition();
    // No position is passed on as none, so a caller can tell it from a position of 0 seconds.
    if (!position)
        return std::nullopt;
    return LiveOutputs::PlaybackPosition{position->currentSeconds, position->durationSeconds};
}

bool SlideOutputViewAdapter::isPlaying() const
{
    return m_view->isMediaPlaying();
}

// MARK: media transport

void SlideOutputViewAdapter::resumeMedia()
{
    m_view->resumeBackground();
}

void SlideOutputViewAdapter::restartMedia()
{
    m_view->restartMedia();
}

void SlideOutputViewAdapter::seekMedia(double seconds)
{
    m_view->seekMedia(seconds);
}

void SlideOutputViewAdapter::setMediaMuted(bool muted)
{
    m_view->setMuted(muted);
}

void SlideOutputViewAdapter::setMediaVolume(double volume)
{
    m_view->setVolume(volume);
}

void SlideOutputViewAdapter::setMediaFit(MediaCue::Fit fit)
{
    m_view->setFit(fit);
}

std::optional<MediaCue> SlideOutputViewAdapter::mediaCue() const
{
    return m_view->currentMediaCue();
}

std::optional<AudienceDisplayView::AudioState> SlideOutputViewAdapter::audioState() const
{
    const std::optional<SlideOutputView::AudioState> state = m_view->audioState();
    if (!state)
        return std::nullopt;
    // Filled by position: muted, volume, audio output. The two flags have the same type, so
    // swapping them would still compile.
    return AudioState{state->isMuted, state->volume, state->isAudioOutput};
}

bool SlideOutputViewAdapter::hasPlayableMedia() const
{
    return m_view->hasPlayableMedia();
}

double SlideOutputViewAdapter::stillPixelSize() const
{
    // The longer side counts, and never less than 1 point. A 1920 × 1080 view at a ratio of 2
    // gives 3840; a view with no size and no window gives 1 × 2 = 2.
    const double points = std::max({m_view->width(), m_view->height(), 1.0});
    // A view in no window yet is assumed to land on a high-density screen.
    const double scale = m_view->window() ? m_view->window()->effectiveDevicePixelRatio() : 2.0;
    return points * scale;
}

std::unique_ptr<AudienceDisplayView> QuickOutputViewFactory::makeAudienceView(const SlideTheme& theme)
{
    // Held as the concrete type until it is returned, because view() is the adapter's own and not
    // an override. The hold is thus set before the caller can apply a state.
    auto adapter = std::make_unique<SlideOutputViewAdapter>(theme, m_capture);
    // A new audience window (a replaced output host's first of all) shows the
    // slide on air at once, not after its video has started.
    adapter->view().holdMediaUntilFirstPicture();
    return adapter;
}

std::unique_ptr<StageDisplayView> QuickOutputViewFactory::makeStageView()
{
    // The feed is only handed over here; the stage view subscribes to it once a StageFeed shows
    // the capture.
    return std::make_unique<StageOutputView>(m_capture);
}

void SlideOutputViewAdapter::setCaptionOutput(CaptionOutput output)
{
    m_view->setCaptionOutput(output);
}

QString SlideOutputViewAdapter::captionBand() const
{
    return m_view->captionBand();
}

void SlideOutputViewAdapter::setLogoImage(const QImage& image)
{
    m_view->setLogoImage(image);
}

} // namespace vesperon
