/*
 * Gathers the on-air fields into one working state, m_state, and freezes a copy of it at each
 * publish. Slides and document size are written by their setters beforehand, while the remaining
 * fields are pulled from the parts during publish. Changes to the state are reported to
 * LiveChanges under the state group; delivery to the picture port and subscribers happens in
 * publish alone.
 */
#include "StatePublisher.h"

#include <LiveKit/Capture/CaptureAndPage.h>
#include <LiveKit/Clock/ClockAndNotice.h>
#include <LiveKit/Captions/LiveCaptionSink.h>
#include "LiveChanges.h"
#include <LiveKit/Media/MediaOnAir.h>
#include <LiveKit/Outputs/OutputStateSink.h>

#include <Platform/Log/Assert.h>
#include <RenderKit/Slides/SlideTheme.h>

#include <utility>

namespace vesperon {

// The parts are kept as references and must outlive this object. published() is non-null even
// before the first publish, since it starts from the empty record.
StatePublisher::StatePublisher(OutputStateSink& picture, LiveChanges& changes, Parts parts)
    : m_picture(picture)
    , m_changes(changes)
    , m_parts(parts)
    , m_state(OutputState::empty)
    , m_published(std::make_shared<const OutputState>(OutputState::empty))
{
    m_picture.onPictureRefused = [this](const QString& message) {
        const LiveChanges::Settle settle(m_changes);
        m_changes.assign(m_pictureRefusal, message, stateGroup);
    };
}

StatePublisher::~StatePublisher()
{
    // The handler captures this, so a refusal arriving after destruction would reach a dead
    // object.
    m_picture.onPictureRefused = nullptr;
}

void StatePublisher::subscribe(QObject* context, Subscriber subscriber)
{
    // publish treats a null context as a destroyed one, and calling an empty std::function throws.
    if (!VESPERON_ASSERT(context && subscriber))
        return;
    m_subscriptions.push_back({QPointer<QObject>(context), std::move(subscriber)});
}

void StatePublisher::setSlides(std::shared_ptr<const Slide> slide, std::shared_ptr<const Slide> next)
{
    // Compares pointers, not content: a new copy of an identical slide counts as a change.
    if (m_state.slide == slide && m_state.nextSlide == next)
        return;
    m_state.slide = std::move(slide);
    m_state.nextSlide = std::move(next);
    m_changes.changed(stateGroup);
}

void StatePublisher::setDocumentSize(const QSizeF& size)
{
    m_changes.assign(m_state.documentSize, size, stateGroup);
}

void StatePublisher::publish(const OnAir& onAir, bool animated)
{
    // Slide changes are already in this copy and were reported by setSlides, so the comparison
    // below detects just the fields pulled here.
    const OutputState before = m_state;
    m_state.backgroundMedia = m_parts.media.backgroundMedia();
    m_state.foregroundMedia = m_parts.media.foregroundMedia();
    m_state.showsCapture = m_parts.captureAndPage.captureLive();
    m_state.showsWebPage = m_parts.captureAndPage.webPageLive();
    m_state.clock = m_parts.clockAndNotice.clock();
    m_state.isBlack = onAir.isBlack;
    m_state.isCleared = onAir.isCleared;
    m_state.showsLogo = onAir.showsLogo;
    m_state.message = m_parts.clockAndNotice.message();
    m_state.liveCaption = m_parts.caption.liveCaption();
    m_state.captionPriority = m_parts.caption.captionPriority();
    m_state.captionsOnAudience = m_parts.caption.captionsOnAudience();
    m_state.logoGeneration = m_logoGeneration;
    if (before != m_state)
        m_changes.changed(stateGroup);

    // Runs even when nothing differed, so an unchanged state is still sent out.
    m_published = std::make_shared<const OutputState>(m_state);
    m_picture.apply(*m_published, animated);
    // A subscriber may subscribe another, or end its own context: each is
    // told from a copy of the list, and gone ones are dropped afterwards.
    const std::shared_ptr<const OutputState> published = m_published;
    // The local pointer keeps this round on one record even if a subscriber publishes again and
    // replaces m_published.
    const std::vector<Subscription> subscriptions = m_subscriptions;
    for (const Subscription& subscription : subscriptions) {
        if (subscription.context)
            subscription.subscriber(published, animated);
    }
    std::erase_if(m_subscriptions, [](const Subscription& subscription) { return !subscription.context; });
}

void StatePublisher::setCrossfadeDuration(double seconds)
{
    m_picture.setCrossfadeDuration(seconds);
}

void StatePublisher::setTheme(const SlideTheme& theme)
{
    m_picture.setTheme(theme);
}

void StatePublisher::setLogo(const std::optional<QImage>& image)
{
    m_picture.setLogo(image);
    // Raises the count even for an empty or identical image. After the first call it is 1 while
    // the state still holds 0, so the next publish sees a difference.
    ++m_logoGeneration;
}

} // namespace vesperon
