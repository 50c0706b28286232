/*
 * Flattens optional text attributes into a complete TextStyle, giving absent ones a definite value
 * and dropping those a TextStyle has no field for.
 */
#include "TextAttributes.h"

namespace vesperon {

TextStyle TextAttributes::textStyle() const
{
    TextStyle style = TextStyle::fallback();
    if (font) {
        style.fontName = font->name;
        style.pointSize = font->pointSize;
    }
    if (foregroundColor)
        style.color = *foregroundColor;
    if (paragraphStyle) {
        style.alignment = paragraphStyle->alignment;
        style.lineHeightMultiple = paragraphStyle->lineHeightMultiple;
        style.lineSpacing = paragraphStyle->lineSpacing;
    } else {
        // Set explicitly here, so these three do not follow a change to fallback().
        style.alignment = TextAlignment::center;
        style.lineHeightMultiple = 1;
        style.lineSpacing = 0;
    }
    style.tracking = kern.value_or(0);
    return style;
}

} // namespace vesperon
