#pragma once

#include <SongKit/Values/RVColor.h>

namespace vesperon {

// The outline of a text box's text: the width in points and its colour. A
// plain value; the song model names it TextElement::Stroke.
struct TextStroke {
    double width = 0;
    RVColor color;

    bool operator==(const TextStroke&) const = default;
};

} // namespace vesperon
