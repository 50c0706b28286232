/*
 * Picks the words an output shows and the way they change, keeping nothing between calls. Both
 * decisions take the caption-only words from the same helper, so the transition is judged on the
 * very words that are shown.
 */
#include "CaptionPolicy.h"

#include <RenderKit/Captions/CaptionOverlay.h>

namespace vesperon::CaptionPolicy {

namespace {

BroadcastFeed::Words broadcastWords(const OutputState& state)
{
    return BroadcastFeed::words(BroadcastFeed::slideText(state), state.liveCaption, state.captionPriority);
}

} // namespace

Shown shown(const OutputState& state, CaptionOutput output)
{
    switch (output) {
    case CaptionOutput::audienceDisplay: {
        // The band gives way to black and to a lower-third notice, which takes
        // the same bottom of the picture.
        const QString text = CaptionOverlay::shownText(state, state.captionsOnAudience ? state.liveCaption : QString());
        // Spaces alone count as no text, but any other text goes out untrimmed.
        if (text.trimmed().isEmpty())
            return {};
        return {text, true};
    }
    case CaptionOutput::shareWindow:
    case CaptionOutput::programMirror:
    case CaptionOutput::stageDisplay:
        return {};
    case CaptionOutput::broadcast: {
        const BroadcastFeed::Words words = broadcastWords(state);
        return {words.text, words.isCaption};
    }
    }
    return {};
}

Change change(const OutputState& previous, const OutputState& next)
{
    // Both sides must be captions: from caption to slide text gives true and false, so it fades.
    const bool captionToCaption = broadcastWords(previous).isCaption && broadcastWords(next).isCaption;
    return captionToCaption ? Change::cut : Change::fade;
}

} // namespace vesperon::CaptionPolicy
