/*
 * Each setter passes its field to one shared helper, which ignores an equal value and otherwise
 * records the change first and then asks for an animated output update.
 */
#include "LiveCaptionSink.h"

#include <utility>

namespace vesperon {

LiveCaptionSink::LiveCaptionSink(LiveChanges& changes, std::function<void(bool animated)> pushOutput)
    : m_changes(changes), m_pushOutput(std::move(pushOutput))
{
}

void LiveCaptionSink::setLiveCaption(const QString& text)
{
    assignAndPush(m_liveCaption, text);
}

void LiveCaptionSink::setCaptionPriority(CaptionPriority priority)
{
    assignAndPush(m_captionPriority, priority);
}

void LiveCaptionSink::setCaptionsOnAudience(bool shows)
{
    assignAndPush(m_captionsOnAudience, shows);
}

} // namespace vesperon
