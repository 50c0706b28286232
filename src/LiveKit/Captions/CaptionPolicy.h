#pragma once

#include <RenderKit/Broadcast/BroadcastFeed.h>
#include <RenderKit/Outputs/OutputState.h>

#include <QString>

namespace vesperon {

// The outputs that treat the words on air differently.
enum class CaptionOutput {
    // An audience display: the picture, with the caption band while captions
    // are on for the audience.
    audienceDisplay,
    // The share window and the control window's program mirror: the audience
    // picture without the band.
    shareWindow,
    programMirror,
    // A stage display: no caption.
    stageDisplay,
    // The caption-only outputs (broadcast displays, the broadcast window, NDI):
    // the words alone, the slide's or the live caption by priority.
    broadcast,
};

// Which words each output shows for one on-air state, and how the
// caption-only outputs move from one state's words to the next. Pure: a state
// in, the decision out; the outputs only deliver it. Main thread (a state
// holds shared slides).
namespace CaptionPolicy {

struct Shown {
    // The band's text on a picture output, the words on a caption-only one;
    // "" shows nothing.
    QString text;
    // The text is the live caption, not slide text.
    bool isCaption = false;

    bool operator==(const Shown&) const = default;
};

Shown shown(const OutputState& state, CaptionOutput output);

// One live caption after another cuts, as speech runs on; every other change
// of words, and the first caption after slide text, fades.
enum class Change { fade, cut };
Change change(const OutputState& previous, const OutputState& next);

} // namespace CaptionPolicy
} // namespace vesperon
