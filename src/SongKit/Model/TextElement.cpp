/*
 * Keeps a text box's content as a list of styled runs and edits it as a whole: style setters go
 * through one helper that visits each run, while text setters replace the list. Queries about the
 * box's look rest on style(), which picks one run to stand for all. Shadow and outline lie outside
 * the runs, as optionals whose presence is the on switch.
 */
#include "TextElement.h"

#include <SongKit/Text/TextUtil.h>

#include <SongKit/Text/AttributedString.h>
#include <SongKit/Text/RTFCodec.h>
#include "TextTemplate.h"

#include <cmath>

namespace vesperon {

TextElement::TextElement(QString uuid_, RVRect3D frame_, VerticalAlignment verticalAlignment_, double opacity_,
                         bool useAllCaps_, bool adjustsHeightToFit_, std::optional<RVShadow> shadow_,
                         std::optional<Stroke> stroke_, QList<StyledRun> runs_)
    : uuid(std::move(uuid_))
    , frame(frame_)
    , verticalAlignment(verticalAlignment_)
    , opacity(opacity_)
    , useAllCaps(useAllCaps_)
    , adjustsHeightToFit(adjustsHeightToFit_)
    , shadow(std::move(shadow_))
    , stroke(std::move(stroke_))
    , runs(std::move(runs_))
{
}

QString TextElement::plainText() const
{
    QString text;
    for (const StyledRun& run : runs)
        text += run.text;
    return text;
}

// Blank runs are passed over so that a leading empty line does not decide the look of the box.
TextStyle TextElement::style() const
{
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

TextTemplate TextElement::templateAdapting(const TextTemplate& textTemplate) const
{
    TextTemplate adapted = textTemplate;
    // Works on the copy, so the caller's template keeps its size. A font size of 40 with a
    // captionScale of 0.5 becomes 20.
    if (captionScale && adapted.fontSize)
        *adapted.fontSize *= *captionScale;
    return adapted;
}

void TextElement::setPlainText(const QString& text)
{
    // Must be taken before the runs are replaced, because style() reads them.
    const TextStyle kept = style();
    runs = {StyledRun{text, kept}};
}

// ---- Styling ----------------------------------------------------------------

namespace {

const TextElement::Stroke standardStroke{2, RVColor{0, 0, 0, 1}};

// Looping by non-const reference detaches a list that shares its data, so copies of the runs taken
// earlier keep their old styles.
template <typename Change> void changeEveryRun(QList<StyledRun>& runs, Change change)
{
    for (StyledRun& run : runs)
        change(run.style);
}

} // namespace

// An existing shadow survives switching on again, so custom values are not reset; setShadow()
// overwrites them.
void TextElement::setDrawsShadow(bool on)
{
    if (!on)
        shadow.reset();
    else if (!shadow)
        shadow = RVShadow::standard;
}

void TextElement::setDrawsStroke(bool on)
{
    if (!on)
        stroke.reset();
    else if (!stroke)
        stroke = standardStroke;
}

std::optional<RVColor> TextElement::strokeColor() const
{
    if (!stroke)
        return std::nullopt;
    return stroke->color;
}

void TextElement::setStrokeColor(const std::optional<RVColor>& color)
{
    if (!color)
        return;
    // Keeps the half of the outline that is not being set: recolouring one of width 5 leaves it at
    // 5.
    stroke = Stroke{stroke ? stroke->width : standardStroke.width, *color};
}

void TextElement::setStrokeWidth(double width)
{
    stroke = Stroke{width, stroke ? stroke->color : standardStroke.color};
}

void TextElement::setShadow(bool enabled, double radius, const RVColor& color, const QSizeF& offset)
{
    if (enabled)
        shadow = RVShadow{radius, color, offset};
    else
        shadow.reset();
}

void TextElement::setStroke(bool enabled, double width, const RVColor& colour)
{
    if (enabled)
        stroke = Stroke{width, colour};
    else
        stroke.reset();
}

bool TextElement::setFontName(const QString& name)
{
    if (name.isEmpty())
        return false;
    changeEveryRun(runs, [&](TextStyle& s) { s.fontName = name; });
    return true;
}

void TextElement::setPointSize(double size)
{
    // Written as a negation because every comparison with NaN is false; size <= 0 would let NaN
    // through.
    if (!(size > 0)) // NaN included
        return;
    changeEveryRun(runs, [&](TextStyle& s) { s.pointSize = size; });
}

void TextElement::setTextColor(const RVColor& color)
{
    changeEveryRun(runs, [&](TextStyle& s) { s.color = color; });
}

void TextElement::setAlignment(int alignment)
{
    changeEveryRun(runs, [&](TextStyle& s) { s.alignment = alignment; });
}

void TextElement::setLineHeightMultiple(double multiple)
{
    changeEveryRun(runs, [&](TextStyle& s) { s.lineHeightMultiple = multiple; });
}

void TextElement::setLineSpacing(double spacing)
{
    changeEveryRun(runs, [&](TextStyle& s) { s.lineSpacing = spacing; });
}

void TextElement::setTracking(double tracking)
{
    changeEveryRun(runs, [&](TextStyle& s) { s.tracking = tracking; });
}

void TextElement::scaleFontSizes(double factor)
{
    if (!(factor > 0) || !(std::abs(factor - 1) > 0.001))
        return;
    changeEveryRun(runs, [&](TextStyle& s) {
        s.pointSize *= factor;
        s.lineSpacing *= factor;
        s.tracking *= factor;
    });
}

AttributedString TextElement::attributedText() const
{
    AttributedString text;
    for (const StyledRun& run : runs)
        text.append(run.text, run.style.attributes());
    return text;
}

// Replaces text and run styles together; shadow, outline and frame stay untouched.
void TextElement::setAttributedText(const AttributedString& text)
{
    runs = runsOf(text);
}

QList<StyledRun> TextElement::runsOf(const AttributedString& text)
{
    return RTFCodec::styledRuns(text);
}

std::optional<QString> TextElement::primaryFontName() const
{
    // Without this check style() would supply the fallback's font, which the box does not contain.
    if (runs.isEmpty())
        return std::nullopt;
    return style().fontName;
}

// Blank runs count here, unlike in primaryFontName(), and a font used by several runs appears
// once.
QSet<QString> TextElement::declaredFontNames() const
{
    QSet<QString> names;
    for (const StyledRun& run : runs)
        names.insert(run.style.fontName);
    return names;
}

} // namespace vesperon
