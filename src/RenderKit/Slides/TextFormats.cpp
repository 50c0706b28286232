/*
 * Turns attributed text into Qt's layout formats. `formatRanges` builds one character format per
 * run through `charFormat`, which gets its font from `font`; `textOption` and `blockFormat` cover
 * the paragraph side and share `alignment`. Nothing is kept between calls, so the caller must pass
 * the same `logicalDpi` its paint device uses, or text comes out at the wrong size.
 */
#include "TextFormats.h"

#include <SongKit/Text/FontCache.h>

#include <QPen>

#include <cmath>

namespace vesperon::TextFormats {

QFont font(const AttributedFont& attributed, double logicalDpi)
{
    QFont font;
    if (std::optional<QFont> installed = FontCache::font(attributed.name, attributed.pointSize)) {
        font = *installed;
    } else {
        font.setFamilies({attributed.name});
    }
    // Qt multiplies points by dpi / 72 to get pixels, so this cancels it: 48 at 96 dpi becomes 36
    // points, which is 48 pixels. Sizes of zero or less are not passed on, as Qt rejects them.
    if (logicalDpi > 0 && attributed.pointSize > 0)
        font.setPointSizeF(attributed.pointSize * 72.0 / logicalDpi);
    // Bold and italic are only switched on, so a face that already has them keeps them.
    if (attributed.bold)
        font.setBold(true);
    if (attributed.italic)
        font.setItalic(true);
    return font;
}

QTextCharFormat charFormat(const TextAttributes& attributes, double logicalDpi)
{
    QTextCharFormat format;
    const AttributedFont shown =
        attributes.font.value_or(AttributedFont{QStringLiteral("Helvetica"), 12, false, false});
    // Must come before the spacing, underline and strikeout calls below: setting all font
    // properties would overwrite them.
    format.setFont(font(shown, logicalDpi), QTextCharFormat::FontPropertiesAll);
    format.setForeground(attributes.foregroundColor ? attributes.foregroundColor->qColor() : QColor(Qt::black));
    if (attributes.backgroundColor)
        format.setBackground(attributes.backgroundColor->qColor());
    if (attributes.kern && *attributes.kern != 0) {
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(*attributes.kern); // pixels, and a point here is one pixel
    }
    if (attributes.strokeWidth && *attributes.strokeWidth != 0) {
        const RVColor outline = attributes.strokeColor.value_or(attributes.foregroundColor.value_or(RVColor::black));
        // The stroke width is a percentage of the unconverted font size: -3 at size 100 gives a
        // pen 3 wide.
        const double penWidth = std::abs(*attributes.strokeWidth) / 100.0 * shown.pointSize;
        format.setTextOutline(QPen(outline.qColor(), penWidth));
        // A positive width draws the outline alone, without filling the letters.
        if (*attributes.strokeWidth > 0)
            format.setForeground(Qt::transparent);
    }
    if (attributes.underlineStyle && *attributes.underlineStyle != 0)
        format.setFontUnderline(true);
    if (attributes.strikethroughStyle && *attributes.strikethroughStyle != 0)
        format.setFontStrikeOut(true);
    return format;
}

QList<QTextLayout::FormatRange> formatRanges(const AttributedString& text, double logicalDpi)
{
    QList<QTextLayout::FormatRange> ranges;
    ranges.reserve(text.runs().size());
    for (const AttributeRun& run : text.runs())
        ranges.append(
            QTextLayout::FormatRange{int(run.start), int(run.length), charFormat(run.attributes, logicalDpi)});
    return ranges;
}

Qt::Alignment alignment(const ParagraphStyle& style)
{
    switch (style.alignment) {
    case TextAlignment::left:
        // Without AlignAbsolute, Qt swaps left and right in right-to-left paragraphs.
        return Qt::AlignLeft | Qt::AlignAbsolute;
    case TextAlignment::center:
        return Qt::AlignHCenter;
    case TextAlignment::right:
        return Qt::AlignRight | Qt::AlignAbsolute;
    case TextAlignment::justified:
        return Qt::AlignJustify;
    default:
        return Qt::AlignLeading;
    }
}

QTextOption textOption(const ParagraphStyle& style)
{
    QTextOption option(alignment(style));
    // A word is broken inside only when it does not fit on a line by itself.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // With neither direction set, Qt picks it from the text.
    if (style.baseWritingDirection == ParagraphStyle::Direction::leftToRight)
        option.setTextDirection(Qt::LeftToRight);
    else if (style.baseWritingDirection == ParagraphStyle::Direction::rightToLeft)
        option.setTextDirection(Qt::RightToLeft);
    return option;
}

QTextBlockFormat blockFormat(const ParagraphStyle& style)
{
    QTextBlockFormat format;
    format.setAlignment(alignment(style));
    format.setTopMargin(style.paragraphSpacingBefore);
    format.setBottomMargin(style.paragraphSpacing);
    format.setLeftMargin(style.headIndent);
    // Qt measures the first line's indent from the left margin, so a first line at 20 with a head
    // indent of 50 gives -30, a hanging indent.
    format.setTextIndent(style.firstLineHeadIndent - style.headIndent);
    // Only a negative tail indent becomes a right margin; zero or positive values add none.
    if (style.tailIndent < 0)
        format.setRightMargin(-style.tailIndent);
    // Proportional height is in percent, so a multiple of 1.2 becomes 120.
    if (style.lineHeightMultiple > 0)
        format.setLineHeight(style.lineHeightMultiple * 100, QTextBlockFormat::ProportionalHeight);
    else if (style.lineSpacing != 0)
        format.setLineHeight(style.lineSpacing, QTextBlockFormat::LineDistanceHeight);
    if (style.baseWritingDirection == ParagraphStyle::Direction::leftToRight)
        format.setLayoutDirection(Qt::LeftToRight);
    else if (style.baseWritingDirection == ParagraphStyle::Direction::rightToLeft)
        format.setLayoutDirection(Qt::RightToLeft);
    return format;
}

} // namespace vesperon::TextFormats
