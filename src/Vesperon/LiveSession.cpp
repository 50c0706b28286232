/*
 * Answers the session's questions by passing them straight to the LiveController, converting types
 * where the two differ.
 */
#include "LiveSession.h"

#include <LiveKit/LiveController.h>

namespace vesperon {

LibraryItemPtr LiveSession::openItem() const
{
    return m_live.openItem();
}

std::optional<int> LiveSession::liveIndex() const
{
    return m_live.liveIndex();
}

// The cue's URL becomes a local path here; with no background cue the answer is nullopt rather
// than an empty string.
std::optional<QString> LiveSession::backgroundPath() const
{
    const std::optional<MediaCue>& cue = m_live.backgroundMedia();
    if (!cue)
        return std::nullopt;
    return cue->url.toLocalFile();
}

void LiveSession::setBackground(const MediaItem& item)
{
    m_live.setBackground(item);
}

void LiveSession::open(const LibraryItemPtr& item)
{
    m_live.open(item);
}

int LiveSession::openSlideCount() const
{
    return int(m_live.openSlides().size());
}

void LiveSession::stageSlide(int index)
{
    m_live.stageSlide(index);
}

} // namespace vesperon
