/*
 * Builds a slide's text box and offers a simple view of its runs: plainText() joins them, style()
 * picks one style to stand for the whole box, and setPlainText() collapses them into one run.
 */
#include "TextElement.h"

#include "TextUtil.h"

namespace vesperon {

TextElement::TextElement(QString uuid_, RVRect3D frame_, VerticalAlignment verticalAlignment_, double opacity_,
                         bool useAllCaps_, bool adjustsHeightToFit_, std::optional<RVShadow> shadow_,
                         std::optional<Stroke> stroke_, QList<StyledRun> runs_)
    : uuid(std::move(uuid_)),
      frame(frame_),
      verticalAlignment(verticalAlignment_),
      opacity(opacity_),
      useAllCaps(useAllCaps_),
      adjustsHeightToFit(adjustsHeightToFit_),
      shadow(std::move(shadow_)),
      stroke(std::move(stroke_)),
      runs(std::move(runs_))
{
}

QString TextElement::plainText() const
{
    QString text;
    for (const StyledRun& run : runs)
        text += run.text;
    return text;
}

TextStyle TextElement::style() const
{
    // Blank runs are passed over so that leading white space does not decide: runs "\n" and "Hi"
    // give the style of "Hi".
    for (const StyledRun& run : runs)
        if (!TextUtil::isBlank(run.text))
            return run.style;
    if (!runs.isEmpty())
        return runs.first().style;
    return TextStyle::fallback();
}

void TextElement::setPlacedByHand(bool placed)
{
    if (placed)
        placedByHand = true;
    else
        placedByHand.reset();
}

void TextElement::setPlainText(const QString& text)
{
    // Must come before the assignment, because style() reads the old runs.
    const TextStyle kept = style();
    runs = {StyledRun{text, kept}};
}

} // namespace vesperon
