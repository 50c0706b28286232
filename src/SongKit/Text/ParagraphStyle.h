#pragma once

#include <SongKit/Text/TextStyle.h>

namespace vesperon {

// The paragraph attribute of attributed text: alignment (the integer numbering
// of TextStyle.alignment), line height and spacing, indents. A default-made
// style is the platform's default paragraph style: natural alignment, no
// line-height multiple (0 means none), no extra spacing. Distances in points.
// Plain value, any thread.
struct ParagraphStyle {
    // Base writing direction.
    enum class Direction { natural, leftToRight, rightToLeft };

    int alignment = TextAlignment::natural;
    double lineHeightMultiple = 0;
    double lineSpacing = 0;
    double paragraphSpacing = 0;
    double paragraphSpacingBefore = 0;
    double headIndent = 0;
    double firstLineHeadIndent = 0;
    double tailIndent = 0;
    double minimumLineHeight = 0;
    double maximumLineHeight = 0;
    Direction baseWritingDirection = Direction::natural;

    bool operator==(const ParagraphStyle&) const = default;
};

} // namespace vesperon
