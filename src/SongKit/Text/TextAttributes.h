#pragma once

#include <SongKit/Text/AttributedFont.h>
#include <SongKit/Text/ParagraphStyle.h>
#include <SongKit/Values/RVColor.h>
#include <SongKit/Text/TextShadow.h>
#include <SongKit/Text/TextStyle.h>

#include <optional>

namespace vesperon {

// The attributes one stretch of attributed text carries. An absent attribute
// means the text says nothing about it (the drawing default applies), which is
// not the same as a present default value: a run without a foreground colour
// reads as TextStyle.fallback's white. Plain value, any thread.
struct TextAttributes {
    // Underline and strikethrough styles, with the platform's raw values.
    enum LineStyle { single = 0x01, thick = 0x02, doubleLine = 0x09 };

    std::optional<AttributedFont> font;
    std::optional<RVColor> foregroundColor;
    std::optional<RVColor> backgroundColor;
    std::optional<ParagraphStyle> paragraphStyle;
    // Extra space after each character, in points.
    std::optional<double> kern;
    // Outline width in percent of the font size; negative outlines filled
    // letters, positive draws the outline alone.
    std::optional<double> strokeWidth;
    std::optional<RVColor> strokeColor;
    std::optional<TextShadow> shadow;
    std::optional<int> underlineStyle;
    std::optional<int> strikethroughStyle;

    bool operator==(const TextAttributes&) const = default;

    // The TextStyle these attributes stand for: font name and size (Helvetica 48
    // without a font), foreground colour (opaque white without one), the
    // paragraph's alignment, line-height multiple and line spacing (centred, 1
    // and 0 without a paragraph style) and the kern as tracking (0 without).
    TextStyle textStyle() const;
};

} // namespace vesperon
