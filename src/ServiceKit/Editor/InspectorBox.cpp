/*
 * Reads a text box in whole reference pixels from where it is drawn and writes one edited value
 * back into its document frame. The write starts from the same read, so both agree on the box.
 */
#include "InspectorBox.h"

#include <RenderKit/Slides/SlideTextStyling.h>
#include <RenderKit/Slides/SlideTheme.h>

#include <cmath>

namespace vesperon::InspectorBox {

TextTemplate::Box shownBox(const TextElement& element, const std::optional<TextTemplate>& activeTemplate,
                           const QSizeF& documentSize)
{
    SlideTheme theme = SlideTheme::sanctuary();
    theme.textTemplate = activeTemplate;
    return TextTemplate::Box::of(SlideRenderer::resolvedFrame(element, theme, documentSize), documentSize);
}

void applyBoxEdit(TextElement& element, const QSizeF& documentSize, const std::optional<TextTemplate>& activeTemplate,
                  Change change)
{
    // Starting from the shown box rather than element.frame keeps the other three values as they
    // are displayed.
    TextTemplate::Box box = shownBox(element, activeTemplate, documentSize);
    switch (change.side) {
    case Side::x:
        box.x = change.value;
        break;
    case Side::y:
        box.y = change.value;
        break;
    case Side::width:
        box.width = change.value;
        break;
    case Side::height:
        box.height = change.value;
        break;
    }
    const QRectF rect = box.rect(documentSize);
    element.frame = RVRect3D{rect.x(), rect.y(), 0, rect.width(), rect.height()};
    element.placedByHand = true;
}

double steppedValue(double value, double step)
{
    // Written as a negation so that NaN is caught along with zero.
    if (!(step > 0))
        return value;
    // With step 10, 12.34 becomes 123.4, rounds to 123 and returns 12.3.
    return std::round(value * step) / step;
}

} // namespace vesperon::InspectorBox
