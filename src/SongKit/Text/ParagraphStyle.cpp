/*
 * Translates a paragraph style into Qt's two forms, a QTextOption for a layout and a
 * QTextBlockFormat for a document block. Both take their alignment from one switch and leave the
 * direction unset when it is natural.
 */
#include "ParagraphStyle.h"

namespace vesperon {

Qt::Alignment ParagraphStyle::qtAlignment() const
{
    switch (alignment) {
    case TextAlignment::left:
        // Qt mirrors plain left and right in right-to-left text; AlignAbsolute pins them to the
        // physical side.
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

QTextOption ParagraphStyle::textOption() const
{
    QTextOption option(qtAlignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    if (baseWritingDirection == Direction::leftToRight)
        option.setTextDirection(Qt::LeftToRight);
    else if (baseWritingDirection == Direction::rightToLeft)
        option.setTextDirection(Qt::RightToLeft);
    return option;
}

QTextBlockFormat ParagraphStyle::blockFormat() const
{
    QTextBlockFormat format;
    format.setAlignment(qtAlignment());
    format.setTopMargin(paragraphSpacingBefore);
    format.setBottomMargin(paragraphSpacing);
    format.setLeftMargin(headIndent);
    // Qt counts the text indent from the left margin: a head indent of 36 with a first line at 18
    // gives -18, a hanging first line.
    format.setTextIndent(firstLineHeadIndent - headIndent);
    // Only a negative tail indent is an inset from the right edge: -20 becomes a margin of 20.
    if (tailIndent < 0)
        format.setRightMargin(-tailIndent);
    // A multiple wins over line spacing; 1.2 becomes 120 percent.
    if (lineHeightMultiple > 0)
        format.setLineHeight(lineHeightMultiple * 100, QTextBlockFormat::ProportionalHeight);
    else if (lineSpacing != 0)
        format.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    if (baseWritingDirection == Direction::leftToRight)
        format.setLayoutDirection(Qt::LeftToRight);
    else if (baseWritingDirection == Direction::rightToLeft)
        format.setLayoutDirection(Qt::RightToLeft);
    return format;
}

} // namespace vesperon
