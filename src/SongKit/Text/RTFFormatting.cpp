/*
 * Keeps the character and paragraph formatting that RTF control words build up one by one. Each
 * apply() returns true for a word it handles and returns false, with the state untouched, for one
 * it does not. The paragraph state holds the words' raw values, and style() converts them to
 * points at the end, so related words may come in either order.
 */
#include "RTFFormatting.h"

#include "TextAttributes.h"

#include <cstdlib>

namespace vesperon {

bool RTFCharacterState::apply(RTFWord word, bool hasParameter, int parameter)
{
    // A toggle word without a number switches on: \b and \b1 give bold, \b0 ends it.
    const bool on = !hasParameter || parameter != 0;
    switch (word) {
    case RTFWord::plain:
        *this = RTFCharacterState{};
        return true;
    case RTFWord::f:
        font = parameter;
        return true;
    case RTFWord::fs:
        // The size counts half-points, so the default of 24 is 12 points.
        halfPoints = hasParameter ? parameter : 24;
        return true;
    case RTFWord::b:
        bold = on;
        return true;
    case RTFWord::i:
        italic = on;
        return true;
    case RTFWord::ul:
        // The underline words share one field: the last one wins, and a 0 on one of them clears
        // whatever kind was set.
        underline = on ? TextAttributes::single : 0;
        return true;
    case RTFWord::uldb:
        underline = on ? TextAttributes::doubleLine : 0;
        return true;
    case RTFWord::ulth:
        underline = on ? TextAttributes::thick : 0;
        return true;
    case RTFWord::ulnone:
        underline = 0;
        return true;
    case RTFWord::strike:
        strike = on ? TextAttributes::single : 0;
        return true;
    case RTFWord::striked:
        strike = on ? TextAttributes::doubleLine : 0;
        return true;
    case RTFWord::cf:
        foreground = parameter;
        return true;
    case RTFWord::cb:
        background = parameter;
        return true;
    case RTFWord::expnd:
        expand = parameter;
        return true;
    case RTFWord::expndtw:
        expandTwips = parameter;
        // Tells an explicit \expndtw0 from a state in which the word never came.
        hasExpandTwips = true;
        return true;
    case RTFWord::strokewidth:
        strokeWidth = parameter;
        return true;
    case RTFWord::strokec:
        strokeColor = parameter;
        return true;
    case RTFWord::shad:
        shadow = on;
        return true;
    case RTFWord::shadx:
        shadowX = parameter;
        return true;
    case RTFWord::shady:
        shadowY = parameter;
        return true;
    case RTFWord::shadr:
        shadowRadius = parameter;
        return true;
    case RTFWord::shadc:
        shadowColor = parameter;
        return true;
    default:
        return false;
    }
}

// Has no hasParameter flag, so the number words store `parameter` just as the caller passes it.
bool RTFParagraphState::apply(RTFWord word, int parameter)
{
    switch (word) {
    case RTFWord::pard:
        *this = RTFParagraphState{};
        return true;
    case RTFWord::ql:
        alignment = TextAlignment::left;
        return true;
    case RTFWord::qc:
        alignment = TextAlignment::center;
        return true;
    case RTFWord::qr:
        alignment = TextAlignment::right;
        return true;
    case RTFWord::qj:
        alignment = TextAlignment::justified;
        return true;
    case RTFWord::qnatural:
        alignment = TextAlignment::natural;
        return true;
    case RTFWord::sl:
        // Kept raw, sign included, since its meaning depends on \slmult, which may still follow.
        lineSpacingRule = parameter;
        return true;
    case RTFWord::slmult:
        multiple = parameter != 0;
        return true;
    case RTFWord::slleading:
        leading = parameter;
        return true;
    case RTFWord::slminimum:
        minimum = parameter;
        return true;
    case RTFWord::slmaximum:
        maximum = parameter;
        return true;
    case RTFWord::sa:
        spaceAfter = parameter;
        return true;
    case RTFWord::sb:
        spaceBefore = parameter;
        return true;
    case RTFWord::li:
        leftIndent = parameter;
        return true;
    case RTFWord::fi:
        firstIndent = parameter;
        return true;
    case RTFWord::ri:
        rightIndent = parameter;
        return true;
    case RTFWord::ltrpar:
        direction = ParagraphStyle::Direction::leftToRight;
        return true;
    case RTFWord::rtlpar:
        direction = ParagraphStyle::Direction::rightToLeft;
        return true;
    case RTFWord::pardirnatural:
        direction = ParagraphStyle::Direction::natural;
        return true;
    default:
        return false;
    }
}

// Lengths are in twips, twenty to the point, hence the divisions by 20.
ParagraphStyle RTFParagraphState::style() const
{
    ParagraphStyle s;
    s.alignment = alignment;
    // As a multiple the value counts 240ths of a line and its sign is ignored: \sl360\slmult1
    // gives 1.5. Zero sets no line height at all.
    if (multiple && lineSpacingRule != 0) {
        s.lineHeightMultiple = std::abs(lineSpacingRule) / 240.0;
    } else if (lineSpacingRule > 0) {
        // A positive value is a lower bound, so taller lines may still grow.
        s.minimumLineHeight = lineSpacingRule / 20.0;
    } else if (lineSpacingRule < 0) {
        // A negative value is an exact height: \sl-480 sets both bounds to 24 points.
        s.minimumLineHeight = s.maximumLineHeight = -lineSpacingRule / 20.0;
    }
    // Explicit bounds come after the rule above so that they override it, even with 0: \sl-480
    // with \slmaximum600 gives 24 to 30 points.
    if (minimum)
        s.minimumLineHeight = *minimum / 20.0;
    if (maximum)
        s.maximumLineHeight = *maximum / 20.0;
    s.lineSpacing = leading / 20.0;
    s.paragraphSpacing = spaceAfter / 20.0;
    s.paragraphSpacingBefore = spaceBefore / 20.0;
    // RTF gives the first line relative to the left indent, while the style wants both from the
    // same edge: \li720\fi-360 becomes 36 and 18 points.
    s.headIndent = leftIndent / 20.0;
    // Each word's value fits an int; their sum need not.
    s.firstLineHeadIndent = (double(leftIndent) + firstIndent) / 20.0;
    // The style counts an inset from the right edge as negative: \ri400 becomes -20, which
    // blockFormat() turns back into a right margin of 20.
    s.tailIndent = rightIndent != 0 ? -rightIndent / 20.0 : 0;
    s.baseWritingDirection = direction;
    return s;
}

} // namespace vesperon
