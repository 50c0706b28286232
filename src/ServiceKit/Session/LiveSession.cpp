/*
 * Passes each call on to a borrowed LiveController and keeps no state of its own, so the
 * controller must outlive it. Setting the background and starting an output run under a
 * PuttingBack guard. Opening a song and waiting for outputs answer through callbacks, and the
 * latter may answer before it returns.
 */
#include "LiveSession.h"

#include <LiveKit/LiveController.h>

#include <memory>

namespace vesperon {

LibraryItemPtr LiveSession::openItem() const
{
    return m_live.openItem();
}

std::optional<int> LiveSession::liveIndex() const
{
    return m_live.liveIndex();
}

std::optional<QString> LiveSession::backgroundPath() const
{
    const std::optional<MediaCue>& cue = m_live.backgroundMedia();
    if (!cue)
        return std::nullopt;
    // A URL that is not a local file gives an empty string here, not nullopt.
    return cue->url.toLocalFile();
}

std::optional<quint32> LiveSession::audienceDisplayID() const
{
    return m_live.activeScreenID();
}

std::optional<quint32> LiveSession::stageDisplayID() const
{
    return m_live.stageScreenID();
}

bool LiveSession::showsLogo() const
{
    return m_live.showsLogo();
}

void LiveSession::setShowsRunningOrder(bool shows)
{
    m_live.setShowsRunningOrder(shows);
}

void LiveSession::setBackground(const MediaItem& item)
{
    // Named so that it lasts until the function returns; an unnamed temporary would be gone before
    // the next call.
    const LiveController::PuttingBack restoring(m_live);
    m_live.setBackground(item);
}

void LiveSession::open(const LibraryItemPtr& item, std::function<void(bool opened)> done)
{
    // Read off the main thread, so the first paint is not held up; the
    // restored position is staged once the song is back.
    m_live.loadSong(item, {}, [done = std::move(done)](LiveController::OpenOutcome outcome, const QString&) {
        // An empty callback is allowed, and every outcome but opened counts as false.
        if (done)
            done(outcome == LiveController::OpenOutcome::opened);
    });
}

int LiveSession::openSlideCount() const
{
    return int(m_live.openSlides().size());
}

void LiveSession::stageSlide(int index, bool showsLogo)
{
    m_live.stageRecoveredSlide(index, showsLogo);
}

QList<quint32> LiveSession::connectedDisplays() const
{
    QList<quint32> ids;
    for (const AvailableScreen& screen : m_live.availableScreens())
        ids.append(screen.id);
    return ids;
}

void LiveSession::whenOutputsKnown(std::function<void()> then)
{
    if (!m_live.awaitsEarlierOutputs()) {
        then();
        return;
    }
    // The lambda needs the handle that connect() has yet to return, so both share it through a
    // pointer; disconnecting first makes `then` run once, even if the signal comes again.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(&m_live, &LiveController::earlierOutputsKnown, &m_live, [once, then = std::move(then)] {
        QObject::disconnect(*once);
        then();
    });
}

void LiveSession::startAudienceOutput(quint32 displayID)
{
    const LiveController::PuttingBack restoring(m_live);
    m_live.startAudienceOutput(displayID);
}

void LiveSession::startStageOutput(quint32 displayID)
{
    const LiveController::PuttingBack restoring(m_live);
    m_live.startStageOutput(displayID);
}

} // namespace vesperon
