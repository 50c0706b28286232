#pragma once

#include <SongKit/Values/RVColor.h>

#include <QString>

namespace vesperon {

struct TextAttributes;

// Horizontal text alignment, wherever an integer stands for it.
namespace TextAlignment {
constexpr int left = 0;
constexpr int center = 1;
constexpr int right = 2;
constexpr int justified = 3;
constexpr int natural = 4;
} // namespace TextAlignment

// The style of one run of text. Sizes are in the units of the song's authoredSize.
struct TextStyle {
    QString fontName;
    double pointSize = 0;
    RVColor color;
    int alignment = TextAlignment::center;
    double lineHeightMultiple = 1;
    double lineSpacing = 0;
    double tracking = 0;

    bool operator==(const TextStyle&) const = default;

    // Helvetica 48, opaque white, centred.
    static const TextStyle& fallback();

    // The attributes of text in this style: the font by this name and size
    // (kept even when the machine lacks it), the colour, a paragraph style with
    // the alignment, line-height multiple and line spacing, and the tracking as
    // kern when it is not 0.
    TextAttributes attributes() const;
};

} // namespace vesperon
