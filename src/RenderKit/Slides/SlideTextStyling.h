#pragma once

#include <RenderKit/Slides/SlideTheme.h>

#include <SongKit/Text/AttributedString.h>
#include <SongKit/Model/TextElement.h>

#include <QRectF>
#include <QSizeF>

#include <limits>
#include <memory>
#include <optional>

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

// The same fit, with the layout of the result at the frame's width, laid out
// as far down as `heightLimit` (AttributedTextLayout). Each size tried is
// scaled and laid out only as far as the frame's height, so a text far too
// long to fit costs what can be shown, not what it holds; a layout the limit
// cut holds the fitted text's beginning as its text().
std::unique_ptr<AttributedTextLayout> fittedLayout(const AttributedString& text, const QRectF& frame,
                                                   double minimumScale,
                                                   double heightLimit = std::numeric_limits<double>::infinity());

// A fit and the factor that made it.
struct TextFit {
    // What the text was scaled by; none when it fit as it was.
    std::optional<double> scale;
    std::unique_ptr<AttributedTextLayout> layout;
};
TextFit fitLayout(const AttributedString& text, const QRectF& frame, double minimumScale,
                  double heightLimit = std::numeric_limits<double>::infinity());

// The text with fonts and paragraph spacing scaled by `factor`
// (AttributedTextLayout::scaled).
AttributedString scaledText(const AttributedString& text, double factor);

// The height of the text laid out at that width.
double textHeight(const AttributedString& text, double width);

} // namespace SlideRenderer

} // namespace vesperon
