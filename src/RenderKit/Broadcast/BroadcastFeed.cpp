/*
 * Picks the words for the caption-only outputs: slideText reduces an output state to its slide's
 * text, and words weighs that text against the caption, turning to the other when the preferred
 * one is blank.
 */
#include "BroadcastFeed.h"

#include <SongKit/Model/Slide.h>
#include <SongKit/Text/TextUtil.h>

namespace vesperon::BroadcastFeed {

QString slideText(const OutputState& state)
{
    if (state.isBlack || state.isCleared || !state.slide)
        return {};
    return TextUtil::trimmed(state.slide->combinedText());
}

Words words(const QString& slideText, const QString& caption, CaptionPriority priority)
{
    const QString s = TextUtil::trimmed(slideText);
    const QString c = TextUtil::trimmed(caption);
    switch (priority) {
    case CaptionPriority::slide:
        if (!s.isEmpty())
            return {s, false};
        // The flag stays false when both texts are blank, so empty results compare equal under
        // either priority.
        return {c, !c.isEmpty()};
    case CaptionPriority::caption:
        if (!c.isEmpty())
            return {c, true};
        return {s, false};
    }
    return {};
}

} // namespace vesperon::BroadcastFeed
