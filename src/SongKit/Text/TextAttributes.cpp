#include "TextAttributes.h"

#include <QPen>

#include <cmath>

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
        style.alignment = TextAlignment::center;
        style.lineHeightMultiple = 1;
        style.lineSpacing = 0;
    }
    style.tracking = kern.value_or(0);
    return style;
}

QTextCharFormat TextAttributes::charFormat(double logicalDpi) const
{
    QTextCharFormat format;
    const AttributedFont shown = font.value_or(AttributedFont{QStringLiteral("Helvetica"), 12, false, false});
    format.setFont(shown.qFont(logicalDpi), QTextCharFormat::FontPropertiesAll);
    format.setForeground(foregroundColor ? foregroundColor->qColor() : QColor(Qt::black));
    if (backgroundColor)
        format.setBackground(backgroundColor->qColor());
    if (kern && *kern != 0) {
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(*kern); // pixels, and a point here is one pixel
    }
    if (strokeWidth && *strokeWidth != 0) {
        const RVColor outline = strokeColor.value_or(foregroundColor.value_or(RVColor::black));
        const double penWidth = std::abs(*strokeWidth) / 100.0 * shown.pointSize;
        format.setTextOutline(QPen(outline.qColor(), penWidth));
        // A positive width draws the outline alone, without filling the letters.
        if (*strokeWidth > 0)
            format.setForeground(Qt::transparent);
    }
    if (underlineStyle && *underlineStyle != 0)
        format.setFontUnderline(true);
    if (strikethroughStyle && *strikethroughStyle != 0)
        format.setFontStrikeOut(true);
    return format;
}

} // namespace vesperon
