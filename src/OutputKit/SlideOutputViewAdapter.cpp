/*
 * Gives one owned SlideOutputView the shape of an audience display: settings and states go down to
 * it, and three of its events come back up through the adapter's callbacks. Values pass unchanged,
 * except the playback position, which is rebuilt in the interface's type. The constructor connects
 * the callbacks and the destructor disconnects them; in between the view is never replaced. The
 * factory makes a fresh view on each call.
 */
#include "SlideOutputViewAdapter.h"

#include "SlideOutputView.h"
#include "StageOutputView.h"

namespace vesperon {

SlideOutputViewAdapter::SlideOutputViewAdapter(const SlideTheme& theme)
    : m_view(std::make_unique<SlideOutputView>(theme))
{
    // Reads the adapter's callback at the time of the event, so the order of construction and
    // setting it does not matter; while it is unset the event is dropped.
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
}

SlideOutputViewAdapter::~SlideOutputViewAdapter()
{
    // The view outlives this body, since members are destroyed after it. Without these resets its
    // callbacks could still reach an adapter that is half gone.
    m_view->onRequestStop = nullptr;
    m_view->onFrameSourceChanged = nullptr;
    m_view->onMediaEndedRequestingBlack = nullptr;
}

QQuickItem* SlideOutputViewAdapter::item()
{
    // Ownership stays with the adapter; whoever places the item must let go of it before the
    // adapter is destroyed.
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
    // Does not reset m_view, so the calls that follow still have a view to go to.
    m_view->teardown();
}

std::optional<LiveOutputs::PlaybackPosition> SlideOutputViewAdapter::playbackPosition() const
{
    const std::optional<SlideOutputView::PlaybackPosition> position = m_view->playbackPosition();
    if (!position)
        return std::nullopt;
    // Filled by position, current time first and then duration; both are plain seconds, so a swap
    // would go unnoticed.
    return LiveOutputs::PlaybackPosition{position->currentSeconds, position->durationSeconds};
}

bool SlideOutputViewAdapter::isPlaying() const
{
    return m_view->isMediaPlaying();
}

std::unique_ptr<AudienceDisplayView> QuickOutputViewFactory::makeAudienceView(const SlideTheme& theme)
{
    return std::make_unique<SlideOutputViewAdapter>(theme);
}

std::unique_ptr<StageDisplayView> QuickOutputViewFactory::makeStageView()
{
    return std::make_unique<StageOutputView>();
}

void SlideOutputViewAdapter::setLiveCaption(const QString& text)
{
    m_view->setLiveCaption(text);
}

QString SlideOutputViewAdapter::liveCaption() const
{
    return m_view->liveCaption();
}

void SlideOutputViewAdapter::setLogoImage(const QImage& image)
{
    m_view->setLogoImage(image);
}

} // namespace vesperon
