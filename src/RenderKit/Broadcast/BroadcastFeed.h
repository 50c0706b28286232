#pragma once

#include <RenderKit/Captions/CaptionPriority.h>
#include <RenderKit/Outputs/OutputState.h>

#include <QString>

namespace vesperon {

// What the caption-only outputs (broadcast window and displays, NDI) show:
// the text of the slide on air or the live caption, by the operator's
// priority. Pure functions; main thread (an OutputState holds shared slides).
namespace BroadcastFeed {

struct Words {
    QString text;
    // The text is the live caption.
    bool isCaption = false;

    bool operator==(const Words&) const = default;
};

// The trimmed text of the slide on air; empty while black, cleared or without a slide.
QString slideText(const OutputState& state);
// The text that wins by priority; the other one when the winner is blank.
Words words(const QString& slideText, const QString& caption, CaptionPriority priority);

} // namespace BroadcastFeed
} // namespace vesperon
