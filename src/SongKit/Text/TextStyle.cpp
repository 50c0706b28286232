/*
 * Supplies the default text style and expands a style into attributes, the opposite direction to
 * TextAttributes::textStyle().
 */
#include "TextStyle.h"

#include "TextAttributes.h"

namespace vesperon {

const TextStyle& TextStyle::fallback()
{
    static const TextStyle style{QStringLiteral("Helvetica"), 48, RVColor{1, 1, 1, 1}, TextAlignment::center, 1, 0, 0};
    return style;
}

TextAttributes TextStyle::attributes() const
{
    TextAttributes result;
    result.font = AttributedFont{fontName, pointSize, false, false};
    result.foregroundColor = color;
    ParagraphStyle paragraph;
    paragraph.alignment = alignment;
    paragraph.lineHeightMultiple = lineHeightMultiple;
    paragraph.lineSpacing = lineSpacing;
    result.paragraphStyle = paragraph;
    // A tracking of 0 leaves kern absent, which textStyle() reads back as 0.
    if (tracking != 0)
        result.kern = tracking;
    return result;
}

} // namespace vesperon
