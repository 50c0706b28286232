#pragma once

#include <SongKit/Values/RVColor.h>
#include <SongKit/Model/TextTemplate.h>

#include <optional>

namespace vesperon {

// How one output draws the slides of a song: whether the slide's own
// background shows, whether text too tall for its box is shrunk and how far,
// the margin kept clear around the picture, the text template that restyles
// and places the text, and the fill used when the slide's background is not
// shown. Callers copy `sanctuary` and change fields. Plain value, any thread.
struct SlideTheme {
    // True: the slide's background colour fills the picture and a background
    // image given to the renderer is drawn over it; false: the fallback colour
    // fills it and no background image is drawn.
    bool showsBackground = true;
    // True: every text element taller than its box is shrunk; false: only
    // elements that ask to fit their height.
    bool autoFit = true;
    // The smallest factor shrinking may scale text by.
    double minimumAutoFitScale = 0.4;
    // Margin on every side of the output, as a fraction of its shorter side.
    double safeAreaInset = 0;
    // Restyles every text element and may move it into the template's box.
    std::optional<TextTemplate> textTemplate;
    // Fill when the background is not shown; alpha 0 leaves the picture transparent.
    RVColor fallbackBackgroundColor = RVColor::black;

    // Numbers compare as plain floating-point values (NaN is unequal to itself).
    bool operator==(const SlideTheme&) const = default;

    // The standard theme: background shown, fitting down to 0.4, no inset, no
    // template, black fallback. Made once, safely from any thread.
    static const SlideTheme& sanctuary();
};

} // namespace vesperon
