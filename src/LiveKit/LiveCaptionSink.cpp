/*
 * Passes the caption text, its priority and the audience switch straight to the live controller,
 * keeping no copy itself.
 */
#include "LiveCaptionSink.h"

#include "LiveController.h"

namespace vesperon {

void LiveCaptionSink::setLiveCaption(const QString& text)
{
    m_live.setLiveCaption(text);
}

void LiveCaptionSink::setCaptionPriority(CaptionPriority priority)
{
    m_live.setCaptionPriority(priority);
}

void LiveCaptionSink::setCaptionsOnAudience(bool shows)
{
    m_live.setCaptionsOnAudience(shows);
}

} // namespace vesperon
