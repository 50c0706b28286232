#pragma once

#include <RenderKit/Slides/SlideTheme.h>

#include <SongKit/Text/AttributedString.h>
#include <SongKit/Model/TextElement.h>

#include <QRectF>
#include <QSizeF>

#include <memory>

namespace vesperon {

class AttributedTextLayout;

// How one text element looks when a theme draws it: where its text goes, the
// attributed text to draw (capitals, the theme's template, shadow, outline)
// and shrinking that text into its box. All in document coordinates; nothing
// here changes the element or the theme. Pure functions, any thread.
namespace SlideRenderer {

// Whether the element is restyled and placed by the theme's template: there
// is a template, and the element is neither placed by hand nor a caption.
bool followsTemplate(const TextElement& element, const SlideTheme& theme);

// The template's box on the document when the element follows a template
// that has one; the element's own frame otherwise.
QRectF resolvedFrame(const TextElement& element, const SlideTheme& theme, const QSizeF& documentSize);

// The element's text as the theme draws it: in capitals when the element asks,
// restyled by the theme's template (scaled to its box when the element follows
// it), with the template's or else the element's shadow and outline. Korean
// breaks between words wherever such text is laid out (AttributedTextLayout).
AttributedString styledText(const AttributedString& text, const TextElement& element, const SlideTheme& theme,
                            const QSizeF& documentSize);

// The text shrunk until it fits the frame's height at the frame's width: the
// text itself when it fits; otherwise the largest of eight halving steps
// between `minimumScale` and 1 that fits, or the text at `minimumScale` when
// none does. Fonts and line spacing scale; tracking, shadow and outline do not.
AttributedString fitText(const AttributedString& text, const QRectF& frame, double minimumScale);

// The same fit, with the layout of the result at the frame's width.
std::unique_ptr<AttributedTextLayout> fittedLayout(const AttributedString& text, const QRectF& frame,
                                                   double minimumScale);

// The text with fonts and paragraph spacing scaled by `factor`.
AttributedString scaledText(const AttributedString& text, double factor);

// The height of the text laid out at that width.
double textHeight(const AttributedString& text, double width);

} // namespace SlideRenderer

} // namespace vesperon
