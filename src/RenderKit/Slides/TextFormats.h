#pragma once

#include <SongKit/Text/AttributedFont.h>
#include <SongKit/Text/AttributedString.h>
#include <SongKit/Text/ParagraphStyle.h>
#include <SongKit/Text/TextAttributes.h>

#include <QFont>
#include <QList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QTextOption>

namespace vesperon {

// Styled text in the terms of Qt's text layout: the fonts, character formats
// and paragraph options that QTextLayout and QTextDocument take. The song layer
// keeps styled text free of layout; drawing turns it into these here. Pure
// functions; any thread (fonts are looked up through the shared font cache).
namespace TextFormats {

// The font to lay out with: the installed face of that name, or, when the
// machine lacks it, the face the font configuration picks for the name. Sizes
// are points of the song's coordinate space, one point per device-independent
// pixel; `logicalDpi` is that of the paint device the text is laid out for (96
// for Qt's offscreen and most screens).
QFont font(const AttributedFont& font, double logicalDpi = 96);

// Font, colours, letter spacing, outline and underline of a run; a run without
// a font is drawn in Helvetica 12, without a colour in black.
QTextCharFormat charFormat(const TextAttributes& attributes, double logicalDpi = 96);

// The runs as formats over AttributedString::string(), for
// QTextLayout::setFormats.
QList<QTextLayout::FormatRange> formatRanges(const AttributedString& text, double logicalDpi = 96);

// Horizontal alignment for Qt's layout; natural follows the writing direction.
Qt::Alignment alignment(const ParagraphStyle& style);
// Alignment, direction and word wrapping for a QTextLayout.
QTextOption textOption(const ParagraphStyle& style);
// The block format of a QTextDocument paragraph: alignment, margins and line
// height (the multiple when there is one, else the extra line spacing).
QTextBlockFormat blockFormat(const ParagraphStyle& style);

} // namespace TextFormats
} // namespace vesperon
